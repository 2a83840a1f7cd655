// Writes tests/data/syzygy_probes.txt: random legal 3- and 4-piece positions
// (either side to move, some with an en-passant capture, some with a high
// fifty-move counter, a few with a castling right) and the verdict of an
// independent prober on each: the WDL and DTZ of Debian's fathom command,
// cross-checked against Stockfish's root score with the same tables.  The
// engine's tests compare its own probes with the file, so they need neither
// program.  Positions without a legal move are left out (fathom's command
// reports a mated side as winning).
//
//   node tests/games/make_syzygy_probes.mjs --tables DIR [--count N] [--seed S]
//        [--fathom /usr/games/fathom] [--stockfish /usr/games/stockfish]
import { execFileSync, spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Chess } from 'chessops/chess';
import { parseFen } from 'chessops/fen';

const args = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : dflt;
};
const tables = opt('--tables');
if (!tables) throw new Error('--tables DIR is needed');
const count = Number(opt('--count', '300'));
const fathom = opt('--fathom', '/usr/games/fathom');
const stockfish = opt('--stockfish', '/usr/games/stockfish');
let seed = BigInt(opt('--seed', '22'));

function random(n) {
  seed = (seed * 6364136223846793005n + 1442695040888963407n) & 0xFFFFFFFFFFFFFFFFn;
  return Number(seed >> 33n) % n;
}

const files = 'abcdefgh';
const square = (s) => files[s & 7] + String((s >> 3) + 1);

// A FEN from a map square -> piece letter.
function fenOf(board, turn, castling, ep, fifty) {
  const rows = [];
  for (let rank = 7; rank >= 0; rank--) {
    let row = '', empty = 0;
    for (let file = 0; file < 8; file++) {
      const p = board.get(rank * 8 + file);
      if (!p) { empty++; continue; }
      if (empty) { row += empty; empty = 0; }
      row += p;
    }
    rows.push(row + (empty ? empty : ''));
  }
  return `${rows.join('/')} ${turn} ${castling} ${ep} ${fifty} 1`;
}

function legal(fen) {
  const setup = parseFen(fen);
  if (setup.isErr) return null;
  const pos = Chess.fromSetup(setup.value);
  if (pos.isErr) return null;
  return pos.value;
}

function place(board, letter, pawnRanks = [1, 6]) {
  for (;;) {
    const s = random(64);
    const rank = s >> 3;
    if (board.has(s)) continue;
    if (letter.toLowerCase() === 'p' && (rank < pawnRanks[0] || rank > pawnRanks[1])) continue;
    board.set(s, letter);
    return s;
  }
}

// A random position of the kind asked for, legal and with a legal move.
function randomPosition(kind) {
  for (;;) {
    const board = new Map();
    let turn = random(2) ? 'w' : 'b', castling = '-', ep = '-';
    if (kind === 'castling') {
      board.set(4, 'K');
      board.set(7, 'R');
      castling = 'K';
      place(board, 'k');
      if (random(2)) place(board, 'pnbrq'[random(5)]);
    } else if (kind === 'ep') {
      // A pawn has just stepped twice beside a pawn of the side to move.
      const file = 1 + random(6), side = random(2) ? 1 : -1;
      turn = random(2) ? 'w' : 'b';
      const rank = turn === 'w' ? 4 : 3, dir = turn === 'w' ? 1 : -1;
      board.set(rank * 8 + file, turn === 'w' ? 'p' : 'P');
      board.set(rank * 8 + file + side, turn === 'w' ? 'P' : 'p');
      ep = square((rank + dir) * 8 + file);
      if (board.has((rank + dir) * 8 + file) || board.has((rank + 2 * dir) * 8 + file)) continue;
      place(board, 'K');
      place(board, 'k');
      // Nothing may stand on the squares the pawn crossed.
      if (board.has((rank + dir) * 8 + file) || board.has((rank + 2 * dir) * 8 + file)) continue;
    } else {
      place(board, 'K');
      place(board, 'k');
      const extra = 1 + random(2);
      for (let i = 0; i < extra; i++) {
        const letter = 'PNBRQ'[random(5)];
        place(board, random(2) ? letter : letter.toLowerCase());
      }
    }
    const fifty = kind === 'high fifty' ? 40 + random(60) : 0;
    const fen = fenOf(board, turn, castling, ep, fifty);
    const pos = legal(fen);
    if (!pos) continue;
    if (kind === 'ep' && !pos.epSquare) continue;
    const moves = [...pos.allDests().values()].some((d) => d.nonEmpty());
    if (!moves) continue;
    return fen;
  }
}

const WdlValue = { Win: 2, CursedWin: 1, Draw: 0, BlessedLoss: -1, Loss: -2 };

function probeFathom(fen) {
  const r = spawnSync(fathom, [`--path=${tables}`, fen], { encoding: 'latin1' });
  const wdl = /\[WDL "(\w+)"\]/.exec(r.stdout);
  const dtz = /\[DTZ "(\d+)"\]/.exec(r.stdout);
  if (!wdl || !dtz) return null;
  return { wdl: WdlValue[wdl[1]], dtz: Number(dtz[1]) };
}

// Stockfish's verdict from its root score with the tables: a win shows a
// large score, a draw 0, a win or loss the fifty-move rule spoils a small one.
function probeStockfish(fens) {
  const input = ['uci', `setoption name SyzygyPath value ${tables}`];
  for (const fen of fens) input.push(`position fen ${fen}`, 'go depth 1', 'isready');
  input.push('quit');
  const out = execFileSync(stockfish, [], { input: input.join('\n') + '\n', encoding: 'latin1', maxBuffer: 1 << 26 });
  const verdicts = [];
  let last = null;
  for (const line of out.split('\n')) {
    const m = /score (cp|mate) (-?\d+)/.exec(line);
    if (m) last = m[1] === 'mate' ? Math.sign(Number(m[2])) * 2 : Number(m[2]);
    if (line.startsWith('bestmove')) {
      const v = last;
      verdicts.push(v === null ? null : v >= 2000 || v === 2 ? 2 : v <= -2000 || v === -2 ? -2 : v > 0 ? 1 : v < 0 ? -1 : 0);
      last = null;
    }
  }
  return verdicts;
}

const kinds = [];
for (let i = 0; i < count; i++) kinds.push(i % 10 === 9 ? 'high fifty' : i % 10 === 8 ? 'ep' : 'plain');
for (let i = 0; i < 8; i++) kinds.push('castling');

const rows = [];
const seen = new Set();
for (const kind of kinds) {
  let fen;
  do fen = randomPosition(kind); while (seen.has(fen));
  seen.add(fen);
  rows.push({ fen, kind, probe: kind === 'castling' ? null : probeFathom(fen) });
}
const sf = probeStockfish(rows.map((r) => r.fen));
let agreed = 0, dropped = 0;
const lines = [];
rows.forEach((r, i) => {
  if (r.kind === 'castling') {
    lines.push(`${r.fen}|none|none`);
    return;
  }
  if (!r.probe || sf[i] !== r.probe.wdl) {
    dropped++;
    process.stderr.write(`dropped (${r.probe ? `fathom ${r.probe.wdl}, stockfish ${sf[i]}` : 'no probe'}): ${r.fen}\n`);
    return;
  }
  agreed++;
  lines.push(`${r.fen}|${r.probe.wdl}|${r.probe.dtz}`);
});

const header = [
  '# Syzygy verdicts of random 3- and 4-piece positions: FEN|WDL|DTZ, WDL from the side to move\'s',
  '# view (2 win, 1 win spoilt by the fifty-move rule, 0 draw, -1 loss saved by it, -2 loss), DTZ in',
  '# plies as Debian\'s fathom command prints it; "none" where a castling right keeps the tables out.',
  `# ${agreed} positions, fathom and Stockfish 15.1 agreeing on each WDL; made by`,
  `#   node tests/games/make_syzygy_probes.mjs --tables ${tables.replace(/.*\/shared\//, '../shared/')} --count ${count}`,
];
const out = join(dirname(fileURLToPath(import.meta.url)), '..', 'data', 'syzygy_probes.txt');
writeFileSync(out, [...header, ...lines].join('\n') + '\n');
process.stdout.write(`${agreed} positions written to ${out} (${dropped} dropped), plus the castling rows\n`);
