// The referee's rules, case by case (node --test).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Game, SearchWatch, pvFault, readInfo, readMove, elo, formsFromHeader } from './referee.mjs';

const Start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

test('Moves_In_Uci_Notation_Castling_By_Mode', () => {
  const rows = [
    // Standard chess: castling as the king's two-square move only.
    { fen: 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1', c960: false, move: 'e1g1', ok: true, after: 'r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1' },
    { fen: 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1', c960: false, move: 'e1c1', ok: true, after: 'r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1' },
    { fen: 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1', c960: false, move: 'e1h1', ok: false },
    { fen: 'r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1', c960: false, move: 'e8a8', ok: false },
    { fen: 'r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1', c960: false, move: 'e1g1', ok: false },   // no right
    { fen: 'r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1', c960: false, move: 'e1g1', ok: false }, // out of check
    { fen: 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1', c960: true, move: 'e1h1', ok: true, after: 'r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1' },
    // Chess960: the king takes its own rook; a two-square king move is no move.
    { fen: 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1', c960: true, move: 'e1g1', ok: false },
    { fen: 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1', c960: true, move: 'e1c1', ok: false },
    // King on b1 beside its rook: queenside castling lands on c1 and d1.
    { fen: 'rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1', c960: true, move: 'b1a1', ok: true, after: 'rk4r1/8/8/8/8/8/8/2KR2R1 b kq - 1 1' },
    // King on g1 with the rook on h1: the king stays, the rook jumps to f1.
    { fen: '1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1', c960: true, move: 'g1h1', ok: true, after: '1r4kr/8/8/8/8/8/8/1R3RK1 b kq - 1 1' },
    // King on f1, rook on g1: they change places.
    { fen: '5k1r/8/8/8/8/8/8/5KR1 w G - 0 1', c960: true, move: 'f1g1', ok: true, after: '5k1r/8/8/8/8/8/8/5RK1 b - - 1 1' },
    // ... but not onto a square the enemy rook sees.
    { fen: '5kr1/8/8/8/8/8/8/5KR1 w G - 0 1', c960: true, move: 'f1g1', ok: false },
    // A rook on the king's landing square blocks (here a knight on g1).
    { fen: '4k3/8/8/8/8/8/8/4K1NR w H - 0 1', c960: true, move: 'e1h1', ok: false },
    // The rook shields an attack along the first rank: after castling, the
    // black rook on a1 would give check through the emptied squares.
    { fen: '4k3/8/8/8/8/8/8/r2RK3 w D - 0 1', c960: true, move: 'e1d1', ok: false },
    // Promotions need their piece; a king as promotion is no move.
    { fen: '4k3/P7/8/8/8/8/8/4K3 w - - 0 1', c960: false, move: 'a7a8', ok: false },
    { fen: '4k3/P7/8/8/8/8/8/4K3 w - - 0 1', c960: false, move: 'a7a8n', ok: true, after: 'N3k3/8/8/8/8/8/8/4K3 b - - 0 1' },
    { fen: '4k3/P7/8/8/8/8/8/4K3 w - - 0 1', c960: false, move: 'a7a8k', ok: false },
    { fen: Start, c960: false, move: 'e7e5', ok: false },  // the other side's pawn
    { fen: Start, c960: false, move: 'e2e5', ok: false },
    { fen: Start, c960: false, move: 'e2e4 ', ok: false },
    { fen: Start, c960: false, move: 'P@e4', ok: false },
  ];
  for (const r of rows) {
    const g = new Game(r.fen, r.c960);
    const msg = `${r.move} in ${r.fen} (chess960 ${r.c960})`;
    assert.equal(readMove(g.pos, r.move, r.c960) !== null, r.ok, msg);
    assert.equal(g.play(r.move), r.ok, msg);
    assert.equal(g.fen(), r.ok ? r.after : new Game(r.fen, r.c960).fen(), msg);
  }
});

test('Game_Ends_By_The_Rules', () => {
  const knights = ['g1f3', 'g8f6', 'f3g1', 'f6g8', 'g1f3', 'g8f6', 'f3g1', 'f6g8'];
  const rows = [
    { fen: Start, moves: ['f2f3', 'e7e5', 'g2g4', 'd8h4'], over: { result: '0-1', reason: 'checkmate' } },
    { fen: '7k/5Q2/6K1/8/8/8/8/8 w - - 0 1', moves: ['g6h6'], over: { result: '1/2-1/2', reason: 'stalemate' } },
    { fen: '4k3/8/8/8/8/8/3r4/4KB2 w - - 0 1', moves: ['e1d2'], over: { result: '1/2-1/2', reason: 'insufficient material' } },
    { fen: Start, moves: knights.slice(0, 7), over: null },
    { fen: Start, moves: knights, over: { result: '1/2-1/2', reason: 'threefold repetition' } },
    // A double step without a pawn that could take en passant leaves the
    // same position as one with no en-passant square.
    { fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1',
      moves: ['e2e4', 'e8d8', 'e1d1', 'd8e8', 'd1e1', 'e8d8', 'e1d1', 'd8e8', 'd1e1'], over: { result: '1/2-1/2', reason: 'threefold repetition' } },
    { fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 98 80', moves: ['e1d1'], over: null },
    { fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 98 80', moves: ['e1d1', 'e8d8'], over: { result: '1/2-1/2', reason: 'fifty-move rule' } },
    { fen: '4k3/8/8/8/8/8/4P3/4K3 b - - 99 80', moves: ['e8d8', 'e2e4'], over: null },  // a pawn move resets
    // Mate with the hundredth half-move wins.
    { fen: '7k/8/6K1/8/8/8/8/R7 w - - 99 80', moves: ['a1a8'], over: { result: '1-0', reason: 'checkmate' } },
  ];
  for (const r of rows) {
    const g = new Game(r.fen, false);
    for (const m of r.moves) assert.ok(g.play(m), `${m} in ${g.fen()}`);
    assert.deepEqual(g.over(), r.over, `${r.fen} ${r.moves.join(' ')}`);
  }
});

test('Principal_Variations_Stop_Where_The_Game_Ends', () => {
  const knights = ['g1f3', 'g8f6', 'f3g1', 'f6g8'];
  const rows = [
    { fen: Start, before: [], pv: ['e2e4', 'e7e5', 'g1f3'], fault: null },
    { fen: Start, before: [], pv: ['e2e4', 'e7e5', 'e4e5'], fault: /illegal move e4e5 \(move 3\)/ },
    { fen: Start, before: [], pv: ['f2f3', 'e7e5', 'g2g4', 'd8h4', 'e1f2'], fault: /after move 4 \(d8h4\) that ends the game by checkmate/ },
    { fen: '7k/5Q2/8/6K1/8/8/8/8 w - - 0 1', before: [], pv: ['f7f8', 'h8h7'], fault: null },
    { fen: '7k/5Q2/8/6K1/8/8/8/8 w - - 0 1', before: [], pv: ['g5g6', 'h8g8'], fault: /after move 1 \(g5g6\) that ends the game by stalemate/ },
    // The start occurs for the third time after eight plies of the line...
    { fen: Start, before: [], pv: [...knights, ...knights], fault: null },
    { fen: Start, before: [], pv: [...knights, ...knights, 'e2e4'], fault: /after move 8 \(f6g8\) that ends the game by threefold repetition/ },
    // ... or after four when the game has been there twice already.
    { fen: Start, before: knights, pv: [...knights], fault: null },
    { fen: Start, before: knights, pv: [...knights, 'e2e4'], fault: /after move 4 \(f6g8\) that ends the game by threefold repetition/ },
    { fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 97 80', before: [], pv: ['e1d1', 'e8d8', 'd1c1'], fault: null },
    { fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 98 80', before: [], pv: ['e1d1', 'e8d8', 'd1c1'], fault: /after move 2 \(e8d8\) that ends the game by fifty-move rule/ },
    { fen: '4k3/8/8/8/8/8/4P3/4K3 w - - 98 80', before: [], pv: ['e2e4', 'e8d8', 'e1d1'], fault: null },
  ];
  for (const r of rows) {
    const g = new Game(r.fen, false);
    for (const m of r.before) assert.ok(g.play(m));
    const f = pvFault(g, r.pv);
    const msg = `${r.fen} after ${r.before.join(' ')}: ${r.pv.join(' ')} gave ${f}`;
    if (r.fault) assert.match(f ?? '', r.fault, msg); else assert.equal(f, null, msg);
    // The walk leaves the game as it was.
    assert.equal(g.keys.length, r.before.length + 1);
  }
  // Without the end checks only legality counts.
  const g = new Game(Start, false);
  assert.equal(pvFault(g, [...knights, ...knights, 'e2e4'], { ends: false }), null);
  assert.match(pvFault(g, ['e2e5'], { ends: false }), /illegal move e2e5/);
});

test('Info_Lines_Of_Several_Engines', () => {
  const rows = [
    { line: 'info depth 8 seldepth 22 score cp 294 lowerbound nodes 12830 pv a1a7 h8g8 h1g2',
      info: { score: true, multipv: 1, pv: ['a1a7', 'h8g8', 'h1g2'], currmove: null } },
    { line: 'info depth 2 seldepth 2 multipv 1 score cp 46 nodes 66 nps 22000 hashfull 0 tbhits 0 time 3 pv d2d4',
      info: { score: true, multipv: 1, pv: ['d2d4'], currmove: null } },
    { line: 'info depth 2 score cp 11 time 4 nodes 47 nps 11750 pv g1f3 g8f6 ',
      info: { score: true, multipv: 1, pv: ['g1f3', 'g8f6'], currmove: null } },
    { line: 'info multipv 2 depth 7 seldepth 14 score mate -3 upperbound time 11 nodes 12042 pv d2d4 d7d5',
      info: { score: true, multipv: 2, pv: ['d2d4', 'd7d5'], currmove: null } },
    { line: 'info depth 1 seldepth 1 time 0 nodes 21 nps 0', info: { score: false, multipv: 1, pv: null, currmove: null } },
    { line: 'info currmove e2e4 currmovenumber 1', info: { score: false, multipv: 1, pv: null, currmove: 'e2e4' } },
    { line: 'info string pv e2e4 score cp 3', info: { score: false, multipv: 1, pv: null, currmove: null } },
    { line: 'info depth 5 score cp 3 wdl 500 400 100 pv e2e4 e7e5', info: { score: true, multipv: 1, pv: ['e2e4', 'e7e5'], currmove: null } },
  ];
  for (const r of rows) assert.deepEqual(readInfo(r.line), r.info, r.line);
});

test('The_Last_Scored_Line_Begins_With_The_Best_Move', () => {
  const rows = [
    { lines: ['info depth 1', 'info depth 3', 'info nodes 387'], best: 'b1c3', fault: /printed no line with a score/ },
    { lines: ['info depth 6 score cp 20 nodes 5 pv e2e4 e7e5'], best: 'e2e4', fault: null },
    { lines: ['info depth 6 score cp 20 nodes 5 pv d2d4', 'info depth 7 score cp 10 nodes 9 pv e2e4'], best: 'e2e4', fault: null },
    { lines: ['info depth 6 score cp 20 nodes 5 pv e2e4', 'info depth 7 score cp 30 lowerbound nodes 9 pv d2d4'], best: 'e2e4',
      fault: /does not begin the last line with a score: "info depth 7/ },
    { lines: ['info depth 6 score cp 20 nodes 5 pv e2e4', 'info depth 7', 'info nodes 20'], best: 'e2e4', fault: null },
    // Only the first line of a MultiPV block counts.
    { lines: ['info multipv 1 depth 6 score cp 20 nodes 5 pv e2e4', 'info multipv 2 depth 6 score cp 10 nodes 5 pv d2d4'], best: 'e2e4', fault: null },
    { lines: ['info depth 3 score mate 1 nodes 5'], best: 'e2e4', fault: /does not begin/ },
  ];
  for (const r of rows) {
    const w = new SearchWatch(new Game(Start, false));
    for (const l of r.lines) w.info(l, readInfo(l));
    const f = w.bestFault(r.best);
    if (r.fault) assert.match(f ?? '', r.fault, r.lines.join(' | ')); else assert.equal(f, null, r.lines.join(' | '));
  }
  // A position without a legal move needs no line.
  assert.equal(new SearchWatch(new Game('7k/5Q2/6K1/8/8/8/8/8 b - - 0 1', false)).bestFault('0000'), null);
});

test('Elo_And_Its_Error_From_Wins_Draws_Losses', () => {
  // Worked by hand: s = score, sigma^2 the trinomial variance of one game,
  // the interval s +- 1.96 sigma / sqrt(n) mapped through -400 log10(1/s - 1).
  const rows = [
    { wdl: [50, 0, 50], score: 0.5, elo: 0, low: -69.0, high: 69.0, draws: 0 },
    { wdl: [75, 0, 25], score: 0.75, elo: 190.8, low: 119.2, high: 281.5, draws: 0 },
    { wdl: [30, 40, 30], score: 0.5, elo: 0, low: -53.2, high: 53.2, draws: 0.4 },
    { wdl: [0, 10, 0], score: 0.5, elo: 0, low: 0, high: 0, draws: 1 },
    { wdl: [10, 0, 0], score: 1, elo: Infinity, low: Infinity, high: Infinity, draws: 0 },
  ];
  for (const r of rows) {
    const e = elo(...r.wdl);
    const near = (a, b) => (Number.isFinite(b) ? Math.abs(a - b) < 0.1 : a === b);
    for (const k of ['score', 'elo', 'low', 'high', 'draws']) assert.ok(near(e[k], r[k]), `${r.wdl}: ${k} ${e[k]} vs ${r[k]}`);
  }
  assert.equal(elo(0, 0, 0), null);
});

test('The_Engine_Forms_As_Patterns', () => {
  const header = `inline const char* const Forms[] = {
    "Brisel 1.0a",
    "id name Brisel 1.0a",
    "info depth #u seldepth #u score #k #i ?lowerbound nodes #u pv #m+",
    "info string #t",
    "bestmove #m ?ponder #m",
    "bestmove 0000",
    "#m: #u",
    "Nodes searched: #u",
};`;
  const forms = formsFromHeader(header);
  const rows = [
    ['', true], ['Brisel 1.0a', true], ['id name Brisel 1.0a', true], ['id name Brisel 1.0b', false],
    ['info depth 6 seldepth 20 score cp -279 nodes 7596 pv h1g2 h8g7', true],
    ['info depth 6 seldepth 20 score mate 3 lowerbound nodes 7596 pv h1g2', true],
    ['info depth 6 seldepth 20 score cp 279 upperbound nodes 7596 pv h1g2', false],
    ['info depth 6 seldepth 20 score cp 279 nodes 7596 pv', false],
    ['info depth 6 seldepth 20 score cp 279 nodes 7596 pv h1g2 ', false],
    ['info depth -6 seldepth 20 score cp 279 nodes 7596 pv h1g2', false],
    ['info string anything at all', true],
    ['bestmove e2e4', true], ['bestmove e7e8q ponder d2d1n', true], ['bestmove e2e4 ponder', false],
    ['bestmove 0000', true], ['bestmove e2e4 e7e5', false],
    ['e2e4: 20', false], ['Nodes searched: 20', false],  // perft's lines are no part of a game
  ];
  for (const [line, ok] of rows) assert.equal(forms.some((re) => re.test(line)), ok, JSON.stringify(line));
  assert.throws(() => formsFromHeader('Forms[] = { "info #z" };'), /unknown placeholder #z/);
});
