// The rules of the games, for the driver in match.mjs: moves in UCI notation
// (standard chess or Chess960), the end of a game, the positions a principal
// variation walks through, and what a search must print before its best move.
// Board logic comes from chessops; nothing here starts a process.
import { Chess, castlingSide, normalizeMove } from 'chessops/chess';
import { parseFen, makeFen } from 'chessops/fen';
import { parseUci, squareFile } from 'chessops/util';

// A game in progress: the position and every position it has passed through,
// for repetitions.
export class Game {
  constructor(fen, chess960) {
    const setup = parseFen(fen);
    if (setup.isErr) throw new Error(`bad FEN "${fen}": ${setup.error.message}`);
    const pos = Chess.fromSetup(setup.value);
    if (pos.isErr) throw new Error(`impossible position "${fen}": ${pos.error.message}`);
    this.chess960 = chess960;
    this.pos = pos.value;
    this.keys = [positionKey(this.pos)];
  }

  clone() {
    const g = Object.create(Game.prototype);
    g.chess960 = this.chess960;
    g.pos = this.pos.clone();
    g.keys = this.keys.slice();
    return g;
  }

  turn() { return this.pos.turn === 'white' ? 'w' : 'b'; }
  fen() { return makeFen(this.pos.toSetup()); }

  // Plays a move given as text; false (and nothing played) when it is not a
  // legal move written as UCI writes it in this mode.
  play(text) {
    const move = readMove(this.pos, text, this.chess960);
    if (!move) return false;
    this.pos.play(move);
    this.keys.push(positionKey(this.pos));
    return true;
  }

  // How often the current position has occurred in this game.
  occurrences() {
    const last = this.keys[this.keys.length - 1];
    let n = 0;
    for (const k of this.keys) if (k === last) n++;
    return n;
  }

  hasLegalMove() { return this.pos.hasDests(); }

  // The end of the game by the rules, or null.  A mate given with the move
  // that reaches the hundredth half-move wins.
  over() {
    if (this.pos.isCheckmate()) return { result: this.pos.turn === 'white' ? '0-1' : '1-0', reason: 'checkmate' };
    if (this.pos.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
    if (this.pos.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material' };
    if (this.occurrences() >= 3) return { result: '1/2-1/2', reason: 'threefold repetition' };
    if (this.pos.halfmoves >= 100) return { result: '1/2-1/2', reason: 'fifty-move rule' };
    return null;
  }

  // The rule by which a line of play must stop here: mate, stalemate, the
  // fifty-move rule or a threefold repetition (insufficient material is left
  // out: a line may well go on in a dead position).
  lineEnd() {
    if (this.pos.isCheckmate()) return 'checkmate';
    if (this.pos.isStalemate()) return 'stalemate';
    if (this.occurrences() >= 3) return 'threefold repetition';
    if (this.pos.halfmoves >= 100) return 'fifty-move rule';
    return null;
  }
}

// The parts of a position that decide a repetition: placement, side to move,
// castling rights and an en-passant square only where a capture there is legal.
function positionKey(pos) {
  return makeFen(pos.toSetup(), { epd: true });
}

const MoveText = /^[a-h][1-8][a-h][1-8][qrbn]?$/;

// A move in UCI notation as a chessops move, or null.  Castling is the king's
// two-square move in standard chess and the king taking its own rook in
// Chess960; the other form is refused in each mode.
export function readMove(pos, text, chess960) {
  if (!MoveText.test(text)) return null;
  const move = parseUci(text);
  const piece = pos.board.get(move.from);
  if (!piece || piece.color !== pos.turn) return null;
  if (piece.role === 'king') {
    const target = pos.board.get(move.to);
    const ontoOwnRook = target && target.color === pos.turn && target.role === 'rook';
    const wide = Math.abs(squareFile(move.from) - squareFile(move.to)) > 1;
    if (chess960 ? wide && !ontoOwnRook : ontoOwnRook) return null;
  }
  const normal = castlingSide(pos, move) ? normalizeMove(pos, move) : move;
  return pos.isLegal(normal) ? normal : null;
}

// Checks a principal variation from a game's position: each move legal and
// no move after one that ends the game by mate, stalemate, the fifty-move
// rule or a threefold repetition (the game's earlier positions count).
// Returns null or the fault as text.
export function pvFault(game, pv, { ends = true } = {}) {
  const g = game.clone();
  for (let i = 0; i < pv.length; i++) {
    if (ends && i > 0) {
      const end = g.lineEnd();
      if (end) return `the principal variation goes on after move ${i} (${pv[i - 1]}) that ends the game by ${end}`;
    }
    if (!g.play(pv[i])) return `illegal move ${pv[i]} (move ${i + 1}) in the principal variation`;
  }
  return null;
}

// --- info lines -------------------------------------------------------------

const OneValue = new Set(['depth', 'seldepth', 'time', 'nodes', 'nps', 'hashfull', 'tbhits', 'cpuload',
                          'multipv', 'currmovenumber', 'sbhits']);
const MoveToken = /^[a-h][1-8][a-h][1-8][qrbn]?$/;

// The parts of an "info" line that the checks use: whether it carries a
// score, its multipv index, the pv and the current move.  Tokens it does not
// know are passed over, as UCI asks.
export function readInfo(line) {
  const t = line.trim().split(/\s+/);
  const info = { score: false, multipv: 1, pv: null, currmove: null };
  for (let i = 1; i < t.length; i++) {
    const w = t[i];
    if (w === 'string') break;
    if (w === 'score') {
      info.score = t[i + 1] === 'cp' || t[i + 1] === 'mate';
      i += 2;
    } else if (w === 'multipv') {
      info.multipv = Number(t[++i]);
    } else if (w === 'currmove') {
      info.currmove = t[++i] ?? null;
    } else if (w === 'pv') {
      info.pv = [];
      while (i + 1 < t.length && MoveToken.test(t[i + 1])) info.pv.push(t[++i]);
    } else if (OneValue.has(w)) {
      i++;
    }
  }
  return info;
}

// What one search has printed, for the check that its last scored line
// names the best move.
export class SearchWatch {
  constructor(game) {
    this.game = game;
    this.lastScored = null;  // {line, pv}
  }

  // Notes an info line (already checked for its form).  Only the first line
  // of a MultiPV block counts.
  info(line, info) {
    if (info.score && info.multipv === 1) this.lastScored = { line, pv: info.pv || [] };
  }

  // The fault, as text, of a best move without a scored line that begins
  // with it, or null.  A position without a legal move needs no line.
  bestFault(best) {
    if (!this.game.hasLegalMove()) return null;
    if (!this.lastScored) return `bestmove ${best} after a search that printed no line with a score`;
    if (this.lastScored.pv[0] !== best) {
      return `bestmove ${best} does not begin the last line with a score: "${this.lastScored.line}"`;
    }
    return null;
  }
}

// --- the engine's own output forms -------------------------------------------

// The forms of the engine's output table (tests/support/output_forms.h: a literal,
// #u, #i, #k, #m, #m+, #t, ?word per token) that a UCI session may show (the
// replies and the search output, not perft's or bench's), as regular
// expressions.  The banner is the name of the "id name" form.
export function formsFromHeader(header) {
  const body = /Forms\[\]\s*=\s*\{([\s\S]*?)\};/.exec(header);
  if (!body) throw new Error('no Forms table in tests/support/output_forms.h');
  const forms = [...body[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]);
  const name = forms.map((f) => /^id name (.+)$/.exec(f)).find(Boolean);
  const first = new Set(['id', 'option', 'uciok', 'readyok', 'info', 'bestmove']);
  const kept = forms.filter((f) => first.has(f.split(' ')[0]) || (name && f === name[1]));
  const move = '[a-h][1-8][a-h][1-8][qrbn]?';
  const token = { '#u': '\\d+', '#i': '-?\\d+', '#k': '(?:cp|mate)', '#m': move,
                  '#m+': `${move}(?: ${move})*`, '#t': '[\\x20-\\x7e]+' };
  // An empty line is well formed, as there.
  return [/^$/, ...kept.map((f) => {
    const t = f.split(' ');
    let re = '';
    for (let i = 0; i < t.length; i++) {
      const w = t[i];
      if (w === '?ponder') { re += `(?: ponder ${move})?`; i++; continue; }  // the word and its move
      const sep = re === '' ? '' : ' ';
      if (w[0] === '?') re += `(?:${sep}${escape(w.slice(1))})?`;
      else if (token[w]) re += sep + token[w];
      else if (w[0] === '#') throw new Error(`unknown placeholder ${w} in tests/support/output_forms.h`);
      else re += sep + escape(w);
    }
    return new RegExp(`^${re}$`);
  })];
}

function escape(s) { return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }

// --- results ----------------------------------------------------------------

// Score, Elo difference and its 95% interval from wins, draws and losses, by
// the trinomial variance of the score of one game.
export function elo(w, d, l) {
  const n = w + d + l;
  if (n === 0) return null;
  const s = (w + d / 2) / n;
  const variance = (w * (1 - s) ** 2 + d * (0.5 - s) ** 2 + l * s ** 2) / n;
  const margin = 1.96 * Math.sqrt(variance / n);
  const toElo = (x) => (x <= 0 ? -Infinity : x >= 1 ? Infinity : -400 * Math.log10(1 / x - 1));
  return { n, score: s, elo: toElo(s), low: toElo(s - margin), high: toElo(s + margin), draws: d / n };
}
