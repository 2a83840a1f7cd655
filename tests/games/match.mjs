// Plays complete games between two UCI engines under a clock kept here, and
// referees them with chess.js: every move, ponder move and principal
// variation must be legal, every output line must have one of the engine's
// documented forms, and every reply must come before the mover's clock runs
// out.  Games end by the rules (mate, stalemate, threefold repetition, the
// fifty-move rule, insufficient material).
//
//   node match.mjs --engine A --engine B [--games N] [--base MS] [--inc MS]
//        [--openings FILE] [--seed S] [--hash MB] [--ponder-every K]
//        (every K-th game White's engine ponders; 0 = never)
//        [--max-plies P] [--verbose]
//
// Exit status 0 when every game was played to its end without a fault.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { Chess } from 'chess.js';

// --- options ----------------------------------------------------------------

function parseArgs(argv) {
  const o = { engines: [], games: 6, base: 2000, inc: 50, openings: null, seed: 1, hash: 16,
              ponderEvery: 3, maxPlies: 600, verbose: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], v = () => argv[++i];
    if (a === '--engine') o.engines.push(v());
    else if (a === '--games') o.games = Number(v());
    else if (a === '--base') o.base = Number(v());
    else if (a === '--inc') o.inc = Number(v());
    else if (a === '--openings') o.openings = v();
    else if (a === '--seed') o.seed = Number(v());
    else if (a === '--hash') o.hash = Number(v());
    else if (a === '--ponder-every') o.ponderEvery = Number(v());
    else if (a === '--max-plies') o.maxPlies = Number(v());
    else if (a === '--verbose') o.verbose = true;
    else throw new Error(`unknown argument ${a}`);
  }
  if (o.engines.length !== 2) throw new Error('two --engine paths are needed');
  if (!o.openings) throw new Error('--openings is needed');
  return o;
}

// --- the engine's output formats --------------------------------------------

const MOVE = '[a-h][1-8][a-h][1-8][qrbn]?';
const SCORE = '(?:cp -?\\d+|mate -?\\d+)';
const FORMATS = [
  ['banner', new RegExp('^Brisel 1\\.0a$')],
  ['empty', /^$/],
  ['id', /^id (?:name Brisel 1\.0a|author Tolvane)$/],
  ['option', /^option name [A-Za-z_][A-Za-z0-9_ ]* type (?:spin default -?\d+ min -?\d+ max -?\d+|spin min -?\d+ max -?\d+ default -?\d+|check default (?:true|false)|button)$/],
  ['uciok', /^uciok$/],
  ['readyok', /^readyok$/],
  ['depth', /^info depth \d+$/],
  ['pv', new RegExp(`^info depth (\\d+) seldepth (\\d+) score ${SCORE}( lowerbound| upperbound)? nodes (\\d+) nps \\d+ hashfull \\d+ time \\d+ pv ((?:${MOVE})(?: ${MOVE})*)$`)],
  ['multipv', new RegExp(`^info multipv \\d+ depth \\d+ score ${SCORE} nodes \\d+ nps \\d+ hashfull \\d+ time \\d+ pv ((?:${MOVE})(?: ${MOVE})*)$`)],
  ['currmove', new RegExp(`^info currmove (${MOVE}) currmovenumber (\\d+)$`)],
  ['nodes', /^info nodes \d+$/],
  ['string', /^info string .+$/],
  // 0000: no legal move, as for a ponder search on a guess that mates.
  ['bestmove', new RegExp(`^bestmove (${MOVE}|0000)(?: ponder (${MOVE}))?$`)],
];

function classify(line) {
  for (const [kind, re] of FORMATS) {
    const m = re.exec(line);
    if (m) return { kind, m };
  }
  return null;
}

// --- a small deterministic generator for the choice of openings -------------

function rng(seed) {
  let s = BigInt(seed) & 0xFFFFFFFFFFFFFFFFn;
  return () => {
    s = (s * 6364136223846793005n + 1442695040888963407n) & 0xFFFFFFFFFFFFFFFFn;
    return Number(s >> 33n);
  };
}

// --- an engine process ------------------------------------------------------

class Fault extends Error {}

class Engine {
  constructor(path, name) {
    this.path = path;
    this.name = name;
    this.lines = [];      // [{text, at}] not yet taken
    this.waiter = null;
    this.exited = null;
    this.stderr = '';
    this.sent = [];
    this.proc = spawn(path, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    let partial = '';
    this.proc.stdout.setEncoding('latin1');
    this.proc.stdout.on('data', (chunk) => {
      const at = performance.now();
      partial += chunk;
      let lf;
      while ((lf = partial.indexOf('\n')) >= 0) {
        this.lines.push({ text: partial.slice(0, lf), at });
        partial = partial.slice(lf + 1);
      }
      this.wake();
    });
    this.proc.stderr.setEncoding('latin1');
    this.proc.stderr.on('data', (chunk) => { this.stderr += chunk; });
    this.proc.on('exit', (code, signal) => { this.exited = { code, signal }; this.wake(); });
    this.proc.stdin.on('error', () => {});
  }

  wake() {
    if (this.waiter) { const w = this.waiter; this.waiter = null; w(); }
  }

  send(cmd) {
    if (this.exited) throw new Fault(`${this.name}: cannot send "${cmd}", the engine has exited`);
    this.proc.stdin.write(cmd + '\n');
    this.sent.push(cmd);
    if (this.sent.length > 4) this.sent.shift();
  }

  // The last commands, for the report of a fault.
  context() { return `\n  last commands to ${this.name}:\n    ${this.sent.join('\n    ')}`; }

  // The next output line, or a fault on exit or when the deadline passes.
  async next(deadline) {
    for (;;) {
      if (this.lines.length) return this.lines.shift();
      if (this.exited) throw new Fault(`${this.name} exited (code ${this.exited.code}, signal ${this.exited.signal})${this.context()}`);
      const left = deadline - performance.now();
      if (left <= 0) throw new Fault(`${this.name} gave no answer in time (hang)${this.context()}`);
      await new Promise((resolve) => {
        const t = setTimeout(resolve, left);
        this.waiter = () => { clearTimeout(t); resolve(); };
      });
    }
  }

  async quit() {
    if (!this.exited) {
      try { this.send('quit'); } catch { /* gone already */ }
      const deadline = performance.now() + 10000;
      while (!this.exited && performance.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      if (!this.exited) { this.proc.kill('SIGKILL'); throw new Fault(`${this.name} did not exit on quit`); }
    }
    if (this.exited.code !== 0) throw new Fault(`${this.name} exited with code ${this.exited.code}, signal ${this.exited.signal}`);
    if (this.stderr.length) throw new Fault(`${this.name} wrote to standard error:\n${this.stderr}`);
  }
}

// Checks one line against the formats and, for lines of a search, its moves
// against the searched position.
function checkLine(engine, line, searched) {
  try {
    return checkForm(engine, line, searched);
  } catch (err) {
    if (err instanceof Fault) err.message += engine.context();
    throw err;
  }
}

function checkForm(engine, line, searched) {
  const c = classify(line);
  if (!c) throw new Fault(`${engine.name}: malformed line "${line}"`);
  if (c.kind === 'string') throw new Fault(`${engine.name}: refused our input: "${line}"`);
  if (searched && (c.kind === 'pv' || c.kind === 'multipv')) {
    const pv = (c.kind === 'pv' ? c.m[5] : c.m[1]).split(' ');
    const board = new Chess(searched.fen());
    for (const mv of pv) {
      if (!playText(board, mv)) throw new Fault(`${engine.name}: illegal move ${mv} in the principal variation "${line}" of ${searched.fen()}`);
    }
    if (c.kind === 'pv' && Number(c.m[1]) < 1) throw new Fault(`${engine.name}: depth below 1: "${line}"`);
  }
  if (searched && c.kind === 'currmove') {
    if (!playText(new Chess(searched.fen()), c.m[1])) throw new Fault(`${engine.name}: illegal current move in "${line}"`);
  }
  return c;
}

// Plays a move in coordinate notation; false when it is not legal.
function playText(board, text) {
  try {
    board.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text.length > 4 ? text[4] : undefined });
    return true;
  } catch {
    return false;
  }
}

// Lines up to the first of the given kind; every line is checked.
async function expect(engine, kind, deadline, searched = null) {
  const seen = [];
  for (;;) {
    const { text, at } = await engine.next(deadline);
    const c = checkLine(engine, text, searched);
    seen.push(text);
    if (c.kind === kind) return { c, at, seen };
  }
}

async function handshake(engine, hash) {
  engine.send('uci');
  await expect(engine, 'uciok', performance.now() + 20000);
  engine.send(`setoption name Hash value ${hash}`);
  engine.send('ucinewgame');
  engine.send('isready');
  await expect(engine, 'readyok', performance.now() + 20000);
}

// --- one game ---------------------------------------------------------------

// Time an engine may take beyond its clock before it counts as hung rather
// than merely late (both are faults; this only bounds the wait).
const HangGrace = 10000;

function gameOver(board) {
  if (board.isCheckmate()) return { result: board.turn() === 'w' ? '0-1' : '1-0', reason: 'checkmate' };
  if (board.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
  if (board.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material' };
  if (board.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'threefold repetition' };
  if (board.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: 'fifty-move rule' };
  return null;
}

async function playGame(o, white, black, openingFen, ponder, log) {
  const board = new Chess(openingFen);
  const moves = [];
  const clock = { w: o.base, b: o.base };
  const lowest = { w: o.base, b: o.base };
  const player = { w: white, b: black };
  const pondering = {};  // side -> {guess, since} while that side ponders
  for (const e of [white, black]) {
    e.send(`setoption name Ponder value ${ponder && e === white ? 'true' : 'false'}`);
    e.send('ucinewgame');
    e.send('isready');
    await expect(e, 'readyok', performance.now() + 20000);
  }
  const positionLine = (list) => `position fen ${openingFen}${list.length ? ' moves ' + list.join(' ') : ''}`;
  const goLine = (extra) => `go ${extra}wtime ${Math.max(0, Math.round(clock.w))} btime ${Math.max(0, Math.round(clock.b))} winc ${o.inc} binc ${o.inc}`;

  for (let ply = 0; ; ply++) {
    const over = gameOver(board);
    if (over) return { ...over, plies: ply, lowest };
    if (ply >= o.maxPlies) return { result: '1/2-1/2', reason: `stopped after ${o.maxPlies} plies`, plies: ply, lowest };

    const side = board.turn();
    const engine = player[side];
    // The mover's clock runs from here, also while a missed ponder search ends.
    const started = performance.now();
    const p = pondering[side];
    delete pondering[side];
    if (p && p.guess === moves[moves.length - 1]) {
      engine.send('ponderhit');
    } else {
      if (p) {
        // The ponder move was not played: end that search and drop its answer.
        engine.send('stop');
        await expect(engine, 'bestmove', started + Math.max(clock[side], 0) + HangGrace, p.board);
      }
      engine.send(positionLine(moves));
      engine.send(goLine(''));
    }
    const deadline = started + Math.max(clock[side], 0) + HangGrace;
    const { c, at } = await expect(engine, 'bestmove', deadline, board);
    const used = at - started;
    clock[side] -= used;
    if (clock[side] < 0) {
      throw new Fault(`${engine.name} lost on time: replied after ${used.toFixed(0)} ms with ${(clock[side] + used).toFixed(0)} ms on its clock (ply ${ply + 1}, ${board.fen()})${engine.context()}`);
    }
    lowest[side] = Math.min(lowest[side], clock[side]);
    clock[side] += o.inc;

    const best = c.m[1], guess = c.m[2];
    if (!playText(board, best)) throw new Fault(`${engine.name}: illegal best move ${best} in ${board.fen()}${engine.context()}`);
    moves.push(best);
    if (guess) {
      const after = new Chess(board.fen());
      if (!playText(after, guess)) throw new Fault(`${engine.name}: illegal ponder move ${guess} after ${best} in ${board.fen()}${engine.context()}`);
      if (ponder && side === 'w' && !gameOver(board)) {
        engine.send(positionLine([...moves, guess]));
        engine.send(goLine('ponder '));
        pondering[side] = { guess, board: after };
      }
    }
    if (o.verbose) log(`  ${ply + 1}. ${engine.name} ${best} in ${used.toFixed(0)} ms, clock ${clock[side].toFixed(0)}`);
  }
}

// Ends any ponder search still running when a game is over.
async function settle(engines) {
  for (const e of engines) {
    e.send('stop');
    e.send('isready');
    await expect(e, 'readyok', performance.now() + HangGrace);
  }
}

// --- the match --------------------------------------------------------------

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const log = (s) => process.stdout.write(s + '\n');
  const openings = readFileSync(o.openings, 'latin1').split('\n').map((l) => l.trim()).filter(Boolean)
    .map((l) => (l.split(/\s+/).length >= 6 ? l : l + ' 0 1'));
  const next = rng(o.seed);
  const engines = o.engines.map((p, i) => new Engine(p, `${String.fromCharCode(65 + i)}:${basename(p)}`));
  engines[0].name = `A(${o.engines[0]})`;
  engines[1].name = `B(${o.engines[1]})`;
  const score = { A: 0, B: 0 };
  const tally = { '1-0': 0, '0-1': 0, '1/2-1/2': 0 };
  let failures = 0, played = 0;
  try {
    for (const e of engines) await handshake(e, o.hash);
    let opening = null;
    for (let g = 0; g < o.games; g++) {
      if (g % 2 === 0) opening = openings[next() % openings.length];
      // Colours alternate over the two games of each opening.
      const [white, black] = g % 2 === 0 ? [engines[0], engines[1]] : [engines[1], engines[0]];
      const ponder = o.ponderEvery > 0 && g % o.ponderEvery === o.ponderEvery - 1;
      const t0 = performance.now();
      try {
        const r = await playGame(o, white, black, opening, ponder, log);
        await settle(engines);
        played++;
        tally[r.result]++;
        const whiteIsA = white === engines[0];
        const pts = r.result === '1-0' ? 1 : r.result === '0-1' ? 0 : 0.5;
        score.A += whiteIsA ? pts : 1 - pts;
        score.B += whiteIsA ? 1 - pts : pts;
        log(`game ${g + 1}: ${whiteIsA ? 'A' : 'B'} white, ${r.result} by ${r.reason} after ${r.plies} plies` +
            `${ponder ? ' (pondering)' : ''}, least clock left w ${r.lowest.w.toFixed(0)} ms b ${r.lowest.b.toFixed(0)} ms,` +
            ` ${((performance.now() - t0) / 1000).toFixed(1)} s, from ${opening}`);
      } catch (err) {
        if (!(err instanceof Fault)) throw err;
        failures++;
        log(`game ${g + 1}: FAULT: ${err.message}`);
        break;  // the engines' state is no longer known
      }
    }
    for (const e of engines) {
      try { await e.quit(); } catch (err) {
        if (!(err instanceof Fault)) throw err;
        failures++;
        log(`FAULT: ${err.message}`);
      }
    }
  } finally {
    for (const e of engines) if (!e.exited) e.proc.kill('SIGKILL');
  }
  log(`A = ${o.engines[0]}, B = ${o.engines[1]}: ${played} games, +${tally['1-0']} =${tally['1/2-1/2']} -${tally['0-1']} (white's view), A ${score.A} : B ${score.B}`);
  log(`games: ${played} passed, ${failures} failed`);
  process.exit(failures === 0 && played === o.games ? 0 : 1);
}

main().catch((err) => {
  process.stdout.write(`error: ${err.stack || err}\n`);
  process.exit(2);
});
