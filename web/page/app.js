// The page: a board to play the engine on (as White or Black, at a time per
// move and, where the engine offers it, a strength), an analysis with live
// lines, FEN and PGN in and out.  The engine runs in a Web Worker
// (engine.js, worker.js); chess.js keeps the rules and the notation, and
// cm-chessboard draws the board and takes moves by click or drag.
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from './vendor/cm-chessboard/src/Chessboard.js';
import { Markers, MARKER_TYPE } from './vendor/cm-chessboard/src/extensions/markers/Markers.js';
import {
  PromotionDialog,
  PROMOTION_DIALOG_RESULT_TYPE,
} from './vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { Chess, validateFen } from './vendor/chess.js/chess.js';
import { Engine } from './engine.js';
import * as uci from './uci.js';

const $ = (id) => document.getElementById(id);

const LogLinesShown = 400;   // lines of engine output in the page
const LogLinesKept = 50000;  // in window.brisel.log, for a look from the console

const state = {
  game: new Chess(),
  startFen: uci.StartFen,
  mode: 'play',
  strength: { kind: 'movetime' },
  thinking: false,      // the engine chooses a move of the game
  analysing: false,     // the analysis runs
  analysisId: 0,        // the analysis whose lines are shown
  lines: [],
  pendingOptions: [],   // setoption lines for the next search
};

// The engine's output and (below) what the page sent it, for a look from
// the console and for the tests.
const log = [];
window.brisel = { log, state };

// --- messages and status -----------------------------------------------------

function showMessage(text) {
  const m = $('message');
  m.textContent = text;
  m.hidden = !text;
}

function resultText(game) {
  if (game.isCheckmate()) return game.turn() === 'w' ? 'Checkmate: Black wins' : 'Checkmate: White wins';
  if (game.isStalemate()) return 'Draw by stalemate';
  if (game.isThreefoldRepetition()) return 'Draw by threefold repetition';
  if (game.isInsufficientMaterial()) return 'Draw: insufficient material';
  if (game.isDrawByFiftyMoves()) return 'Draw by the fifty-move rule';
  return '';
}

function pgnResult(game) {
  if (game.isCheckmate()) return game.turn() === 'w' ? '0-1' : '1-0';
  return game.isGameOver() ? '1/2-1/2' : '*';
}

function humanSide() {
  return $('side').value;
}

function updateStatus(extra = '') {
  const game = state.game;
  const over = resultText(game);
  let text;
  if (over) text = over;
  else if (state.mode === 'play' && state.thinking) text = `Brisel is thinking…${extra}`;
  else if (state.mode === 'play') text = game.turn() === humanSide() ? 'Your move' : 'Brisel to move';
  else text = `${game.turn() === 'w' ? 'White' : 'Black'} to move`;
  $('status').textContent = text;
  $('status').dataset.over = over ? 'true' : 'false';
}

function renderMoves() {
  const history = state.game.history({ verbose: true });
  const list = $('moves');
  list.textContent = '';
  if (!history.length) return;
  const first = new Chess(state.startFen);
  let number = first.moveNumber();
  let item = null;
  history.forEach((move, i) => {
    if (move.color === 'w' || i === 0) {
      item = document.createElement('li');
      item.value = number;
      item.textContent = move.color === 'w' ? move.san : `… ${move.san}`;
      list.appendChild(item);
    } else {
      item.textContent += ` ${move.san}`;
    }
    if (move.color === 'b') number++;
  });
  list.scrollTop = list.scrollHeight;
}

// --- the board ---------------------------------------------------------------

const board = new Chessboard($('board'), {
  position: state.game.fen(),
  assetsUrl: './vendor/cm-chessboard/assets/',
  style: { pieces: { file: 'pieces/standard.svg' }, animationDuration: 150 },
  extensions: [{ class: Markers }, { class: PromotionDialog }],
});

let moveMade = false;  // a move input made a move, to be shown when it ends

function markLastMove() {
  board.removeMarkers(MARKER_TYPE.square);
  const history = state.game.history({ verbose: true });
  const last = history[history.length - 1];
  if (last) {
    board.addMarker(MARKER_TYPE.square, last.from);
    board.addMarker(MARKER_TYPE.square, last.to);
  }
}

// Resolves once the pieces have moved.
function showPosition(animated = true) {
  markLastMove();
  return board.setPosition(state.game.fen(), animated);
}

function inputHandler(event) {
  const game = state.game;
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      const moves = game.moves({ square: event.squareFrom, verbose: true });
      board.removeMarkers(MARKER_TYPE.dot);
      for (const m of moves) board.addMarker(MARKER_TYPE.dot, m.to);
      return moves.length > 0;
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
      board.removeMarkers(MARKER_TYPE.dot);
      const moves = game.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
      if (!moves.length) return false;
      if (moves.some((m) => m.promotion)) {
        board.showPromotionDialog(event.squareTo, game.turn(), (result) => {
          if (result && result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
            game.move({ from: event.squareFrom, to: event.squareTo, promotion: result.piece.charAt(1) });
            positionChanged();
          } else {
            showPosition(false);
          }
        });
        return true;
      }
      game.move({ from: event.squareFrom, to: event.squareTo });
      moveMade = true;
      return true;
    }
    case INPUT_EVENT_TYPE.moveInputCanceled:
      board.removeMarkers(MARKER_TYPE.dot);
      return undefined;
    case INPUT_EVENT_TYPE.moveInputFinished:
      if (moveMade) {
        moveMade = false;
        // Castling and en passant move a second piece: the board from the game.
        setTimeout(positionChanged, 0);
      }
      return undefined;
    default:
      return undefined;
  }
}

// Moves are taken from the side to move: in a game only the human's.
function updateInput() {
  board.disableMoveInput();
  const game = state.game;
  if (game.isGameOver()) return;
  if (state.mode === 'play') {
    if (game.turn() !== humanSide() || state.thinking) return;
    board.enableMoveInput(inputHandler, game.turn() === 'w' ? COLOR.white : COLOR.black);
  } else {
    board.enableMoveInput(inputHandler);
  }
}

// --- the engine --------------------------------------------------------------

const engine = new Engine({
  onLine: (line) => {
    log.push(line);
    if (log.length > LogLinesKept) log.splice(0, log.length - LogLinesKept);
    const pre = $('engine-log');
    const shown = pre.textContent.split('\n');
    shown.push(line);
    pre.textContent = shown.slice(-LogLinesShown).join('\n');
  },
  onFailure: (reason) => {
    showMessage(reason);
    $('engine-info').textContent = 'no engine';
  },
});

window.brisel.sent = engine.sent;

function positionLine() {
  const moves = state.game.history({ verbose: true }).map(uci.moveToUci);
  return uci.positionCommand(state.startFen, moves);
}

function takePendingOptions() {
  const lines = state.pendingOptions;
  state.pendingOptions = [];
  return lines;
}

// An option for the engine: at once while it is idle, else before the next
// search (a running analysis starts again with it).
function setEngineOption(line) {
  if (!engine.searching) {
    engine.send(line);
    return;
  }
  state.pendingOptions.push(line);
  if (state.analysing) startAnalysis();
}

function strengthValue() {
  const control = state.strength;
  if (control.kind === 'movetime') return null;
  if ($('full-strength') && $('full-strength').checked) return null;
  return Number($('strength-value').value);
}

async function engineMove() {
  const game = state.game;
  const fen = game.fen();
  state.thinking = true;
  updateInput();
  updateStatus();
  const commands = [...takePendingOptions(), ...uci.strengthCommands(state.strength, strengthValue()), positionLine()];
  const whiteToMove = game.turn() === 'w';
  const result = await engine.search(commands, `go movetime ${$('movetime').value}`, (info) => {
    if (info && info.score && info.depth) {
      updateStatus(` depth ${info.depth}, ${uci.scoreText(info.score, whiteToMove)}`);
    }
  });
  if (!result) return;  // cancelled: whoever cancelled it goes on
  state.thinking = false;
  if (game !== state.game || game.fen() !== fen) return;
  try {
    game.move(uci.moveFromUci(result.move));
  } catch {
    showMessage(`The engine answered with a move that is not legal here: ${result.move}`);
    updateStatus();
    return;
  }
  // The human's turn begins once the engine's piece has arrived.
  await showPosition(true);
  if (game === state.game) afterPositionChange();
}

// What follows any change of the position: the list, the status, the input,
// and the engine's turn or a new analysis.
function afterPositionChange() {
  renderMoves();
  updateStatus();
  updateInput();
  if (state.mode === 'play') {
    const game = state.game;
    if (!game.isGameOver() && game.turn() !== humanSide() && !state.thinking) engineMove();
  } else if (state.analysing) {
    startAnalysis();
  } else {
    clearLines();
  }
}

function positionChanged() {
  showPosition(false);
  afterPositionChange();
}

// Ends the engine's work on the position that is about to change.
function cancelEngine() {
  engine.cancel();
  state.thinking = false;
}

// --- analysis -----------------------------------------------------------------

function clearLines() {
  state.lines = [];
  $('lines').textContent = '';
  $('analysis-summary').textContent = '';
}

function renderLines(fen) {
  const whiteToMove = fen.split(' ')[1] === 'w';
  const list = $('lines');
  list.textContent = '';
  for (const line of state.lines) {
    if (!line) continue;
    const item = document.createElement('li');
    const score = document.createElement('span');
    score.className = 'score';
    score.textContent = uci.scoreText(line.score, whiteToMove);
    const depth = document.createElement('span');
    depth.className = 'depth';
    depth.textContent = `d${line.depth}`;
    const variation = document.createElement('span');
    variation.className = 'pv';
    variation.textContent = uci.variationText(Chess, fen, line.pv);
    item.append(score, depth, variation);
    list.appendChild(item);
  }
}

function startAnalysis() {
  const game = state.game;
  state.analysing = true;
  const id = ++state.analysisId;
  clearLines();
  updateAnalysisButtons();
  if (game.isGameOver()) {
    $('analysis-summary').textContent = 'The game is over: nothing to analyse.';
    state.analysing = false;
    updateAnalysisButtons();
    return;
  }
  const fen = game.fen();
  const multipv = Number($('multipv').value);
  const commands = [...takePendingOptions(), `setoption name MultiPV value ${multipv}`, positionLine()];
  engine
    .search(commands, 'go infinite', (info) => {
      if (id !== state.analysisId || !info || !info.pv || !info.score) return;
      state.lines[(info.multipv || 1) - 1] = info;
      state.lines.length = Math.min(state.lines.length, multipv);
      renderLines(fen);
      const nps = info.nps ? `, ${(info.nps / 1e6).toFixed(2)} M nodes/s` : '';
      $('analysis-summary').textContent = `depth ${info.depth}, ${info.nodes} nodes${nps}`;
    })
    .then(() => {
      if (id !== state.analysisId) return;
      state.analysing = false;
      updateAnalysisButtons();
    });
}

function stopAnalysis() {
  engine.stop();
}

function updateAnalysisButtons() {
  const analyse = state.mode === 'analyse';
  $('analysis').disabled = !analyse;
  $('analyse-start').disabled = !analyse || state.analysing;
  $('analyse-stop').disabled = !analyse || !state.analysing;
}

// --- controls -----------------------------------------------------------------

function setMode(mode) {
  cancelEngine();
  state.mode = mode;
  state.analysing = mode === 'analyse';
  $('play-settings').disabled = mode !== 'play';
  updateAnalysisButtons();
  afterPositionChange();
}

function newGame() {
  cancelEngine();
  engine.send('ucinewgame');
  state.game = new Chess();
  state.startFen = uci.StartFen;
  showMessage('');
  positionChanged();
}

function takeBack() {
  const game = state.game;
  const wasThinking = state.thinking;
  cancelEngine();
  if (state.mode === 'play') {
    // Back to the human's move: the engine's reply and the human's move.
    if (!wasThinking && game.turn() === humanSide() && game.history().length >= 2) game.undo();
    game.undo();
    if (game.turn() !== humanSide() && game.history().length > 0) game.undo();
  } else {
    game.undo();
  }
  positionChanged();
}

function setUp(game) {
  cancelEngine();
  state.game = game;
  const history = game.history({ verbose: true });
  state.startFen = history.length ? history[0].before : game.fen();
  showMessage('');
  positionChanged();
}

function loadFen() {
  const fen = $('fen').value.trim();
  const check = validateFen(fen);
  if (!check.ok) {
    showMessage(`FEN refused: ${check.error}`);
    return;
  }
  setUp(new Chess(fen));
}

function loadPgn() {
  const game = new Chess();
  try {
    game.loadPgn($('pgn').value);
  } catch (error) {
    showMessage(`PGN refused: ${error.message}`);
    return;
  }
  setUp(game);
}

function exportPgn() {
  const game = state.game;
  const human = humanSide() === 'w';
  if (state.mode === 'play' && !game.getHeaders().White) {
    game.setHeader('White', human ? 'You' : engine.name || 'Brisel');
    game.setHeader('Black', human ? engine.name || 'Brisel' : 'You');
  }
  game.setHeader('Result', pgnResult(game));
  $('pgn').value = game.pgn();
}

function renderStrength() {
  const control = uci.strengthControl(engine.options);
  state.strength = control;
  const box = $('strength');
  box.textContent = '';
  if (control.kind === 'movetime') {
    const note = document.createElement('div');
    note.className = 'note';
    note.id = 'strength-note';
    note.textContent = 'The engine plays at full strength: give it less time per move for an easier game.';
    box.appendChild(note);
    return;
  }
  const label = document.createElement('label');
  label.textContent = control.kind === 'elo' ? 'Strength (Elo) ' : 'Skill level ';
  const range = document.createElement('input');
  range.type = 'range';
  range.id = 'strength-value';
  range.min = control.min;
  range.max = control.max;
  // An Elo in the middle of the range to begin with: most people meet the
  // engine's full strength as a wall.
  range.value = control.kind === 'elo' ? Math.round((control.min + control.max) / 2) : control.default;
  const shown = document.createElement('output');
  shown.textContent = range.value;
  range.addEventListener('input', () => (shown.textContent = range.value));
  label.append(range, ' ', shown);
  const full = document.createElement('label');
  const check = document.createElement('input');
  check.type = 'checkbox';
  check.id = 'full-strength';
  check.checked = control.kind === 'skill' && control.default === control.max;
  range.disabled = check.checked;
  check.addEventListener('change', () => (range.disabled = check.checked));
  full.append(check, ' full strength');
  box.append(label, full);
}

function renderThreads() {
  const choice = uci.threadChoice(engine.options, self.crossOriginIsolated === true, navigator.hardwareConcurrency);
  const select = $('threads');
  select.textContent = '';
  for (let n = 1; n <= choice.max; n++) select.add(new Option(String(n), String(n)));
  select.disabled = choice.max <= 1;
  $('threads-note').textContent = choice.note;
}

function wireControls() {
  for (const radio of document.querySelectorAll('input[name=mode]')) {
    radio.addEventListener('change', () => radio.checked && setMode(radio.value));
  }
  $('side').addEventListener('change', () => {
    cancelEngine();  // it may be choosing a move for the side now the human's
    board.setOrientation(humanSide() === 'w' ? COLOR.white : COLOR.black);
    afterPositionChange();
  });
  $('new-game').addEventListener('click', newGame);
  $('take-back').addEventListener('click', takeBack);
  $('flip').addEventListener('click', () =>
    board.setOrientation(board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white),
  );
  $('analyse-start').addEventListener('click', startAnalysis);
  $('analyse-stop').addEventListener('click', stopAnalysis);
  $('multipv').addEventListener('change', () => state.analysing && startAnalysis());
  $('threads').addEventListener('change', () => setEngineOption(`setoption name Threads value ${$('threads').value}`));
  $('hash').addEventListener('change', () => setEngineOption(`setoption name Hash value ${$('hash').value}`));
  $('load-fen').addEventListener('click', loadFen);
  $('export-fen').addEventListener('click', () => ($('fen').value = state.game.fen()));
  $('load-pgn').addEventListener('click', loadPgn);
  $('export-pgn').addEventListener('click', exportPgn);
}

async function main() {
  wireControls();
  updateAnalysisButtons();
  $('play-settings').disabled = false;
  updateStatus();
  try {
    await engine.start();
  } catch {
    return;  // the message is shown
  }
  renderStrength();
  renderThreads();
  await engine.isready();
  $('engine-info').textContent = `${engine.name}, WebAssembly, ${engine.threads ? 'threads on shared memory' : 'one thread'}`;
  document.body.dataset.engine = 'ready';
  afterPositionChange();
}

main();
