// The page's reading of UCI output (web/page/uci.js): option and search
// lines, the strength control chosen from the options an engine offers, the
// Threads offered, scores and variations as the page shows them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Chess } from 'chess.js';
import * as uci from '../page/uci.js';

const options = (lines) => new Map(lines.map(uci.parseOption).map((o) => [o.name, o]));

// The options of an engine without a strength setting.
const PlainOptions = [
  'option name Hash type spin min 4 max 1024 default 64',
  'option name Ponder type check default false',
  'option name MultiPV type spin min 1 max 64 default 1',
  'option name Threads type spin default 1 min 1 max 1',
  'option name Clear Hash type button',
  'option name Move Overhead type spin min 0 max 5000 default 0',
  'option name UCI_Chess960 type check default false',
];

// This engine's reply to uci, in the web build with one thread.
const BriselOptions = [
  'option name Hash type spin min 4 max 1024 default 64',
  'option name Ponder type check default false',
  'option name MultiPV type spin min 1 max 64 default 1',
  'option name Skill Level type spin default 20 min 0 max 20',
  'option name Threads type spin default 1 min 1 max 1',
  'option name Clear Hash type button',
  'option name Move Overhead type spin min 0 max 5000 default 0',
  'option name UCI_Chess960 type check default false',
  'option name UCI_LimitStrength type check default false',
  'option name UCI_Elo type spin default 1350 min 1350 max 2000',
];

test('option lines: names with spaces, each kind, defaults before or after the range', () => {
  const cases = [
    ['option name Skill Level type spin default 20 min 0 max 20', { name: 'Skill Level', type: 'spin', default: 20, min: 0, max: 20 }],
    ['option name Hash type spin min 4 max 1024 default 64', { name: 'Hash', type: 'spin', default: 64, min: 4, max: 1024 }],
    ['option name Ponder type check default false', { name: 'Ponder', type: 'check', default: false }],
    ['option name Clear Hash type button', { name: 'Clear Hash', type: 'button' }],
    ['option name SyzygyPath type string default <empty>', { name: 'SyzygyPath', type: 'string', default: '<empty>' }],
    ['option name Style type combo default Normal var Solid var Normal var Risky',
      { name: 'Style', type: 'combo', default: 'Normal', vars: ['Solid', 'Normal', 'Risky'] }],
  ];
  for (const [line, expected] of cases) assert.deepEqual(uci.parseOption(line), expected, line);
  assert.equal(uci.parseOption('id name Brisel 1.0a'), null);
});

test('info and bestmove lines', () => {
  assert.deepEqual(
    uci.parseInfo('info depth 12 seldepth 20 score cp -35 lowerbound nodes 1234 nps 99 hashfull 3 time 45 pv e2e4 e7e5'),
    { depth: 12, seldepth: 20, score: { cp: -35, bound: 'lowerbound' }, nodes: 1234, nps: 99, hashfull: 3, time: 45, pv: ['e2e4', 'e7e5'] },
  );
  assert.deepEqual(uci.parseInfo('info multipv 2 depth 9 score mate -3 nodes 10 nps 1 hashfull 0 time 1 pv a7a8q'), {
    multipv: 2, depth: 9, score: { mate: -3 }, nodes: 10, nps: 1, hashfull: 0, time: 1, pv: ['a7a8q'],
  });
  assert.deepEqual(uci.parseInfo('info depth 7'), { depth: 7 });
  assert.deepEqual(uci.parseInfo('info string option Threads is 1 to 1: 4 taken as 1'), {
    string: 'option Threads is 1 to 1: 4 taken as 1',
  });
  assert.equal(uci.parseInfo('bestmove e2e4'), null);
  assert.deepEqual(uci.parseBestMove('bestmove e2e4 ponder e7e5'), { move: 'e2e4', ponder: 'e7e5' });
  assert.deepEqual(uci.parseBestMove('bestmove 0000'), { move: '0000', ponder: null });
  assert.equal(uci.parseBestMove('info nodes 5'), null);
});

test('the strength control: Elo where offered, else the skill level, else the time per move', () => {
  assert.deepEqual(uci.strengthControl(options(PlainOptions)), { kind: 'movetime' });
  assert.deepEqual(uci.strengthCommands({ kind: 'movetime' }, null), []);

  // This engine offers both: its Elo.
  const elo = uci.strengthControl(options(BriselOptions));
  assert.deepEqual(elo, { kind: 'elo', option: 'UCI_Elo', min: 1350, max: 2000, default: 1350 });
  assert.deepEqual(uci.strengthCommands(elo, 1800), [
    'setoption name UCI_LimitStrength value true',
    'setoption name UCI_Elo value 1800',
  ]);
  assert.deepEqual(uci.strengthCommands(elo, null), ['setoption name UCI_LimitStrength value false']);

  // UCI_Elo without UCI_LimitStrength cannot be switched on.
  const skillOnly = options([
    ...PlainOptions,
    'option name UCI_Elo type spin default 1500 min 800 max 2800',
    'option name Skill Level type spin default 20 min 0 max 20',
  ]);
  const skill = uci.strengthControl(skillOnly);
  assert.deepEqual(skill, { kind: 'skill', option: 'Skill Level', min: 0, max: 20, default: 20 });
  assert.deepEqual(uci.strengthCommands(skill, 5), ['setoption name Skill Level value 5']);
  assert.deepEqual(uci.strengthCommands(skill, null), ['setoption name Skill Level value 20']);
});

test('the Threads offered: up to the engine and the device, one with the reason', () => {
  const threaded = options(BriselOptions.map((l) => l.replace('min 1 max 1', 'min 1 max 256')));
  assert.deepEqual(uci.threadChoice(threaded, true, 8), { max: 8, note: '' });
  assert.deepEqual(uci.threadChoice(threaded, true, undefined), { max: 1, note: '' });
  const single = uci.threadChoice(options(BriselOptions), false, 8);
  assert.equal(single.max, 1);
  assert.match(single.note, /not cross-origin isolated/);
  assert.match(uci.threadChoice(options(BriselOptions), true, 8).note, /no threads/);
});

test('scores from White’s point of view', () => {
  const cases = [
    [{ cp: 35 }, true, '+0.35'],
    [{ cp: 35 }, false, '-0.35'],
    [{ cp: 0 }, false, '0.00'],
    [{ cp: -120 }, true, '-1.20'],
    [{ mate: 3 }, true, '#3'],
    [{ mate: 3 }, false, '-#3'],
    [{ mate: -2 }, false, '#2'],
    [{ cp: 50, bound: 'lowerbound' }, true, '+0.50≥'],
    [{ cp: 50, bound: 'lowerbound' }, false, '-0.50≤'],
  ];
  for (const [score, white, expected] of cases) assert.equal(uci.scoreText(score, white), expected, expected);
});

test('position commands and variations in standard notation', () => {
  assert.equal(uci.positionCommand(uci.StartFen, []), 'position startpos');
  assert.equal(uci.positionCommand(uci.StartFen, ['e2e4', 'e7e5']), 'position startpos moves e2e4 e7e5');
  const fen = '4k3/P7/8/8/8/8/8/4K3 w - - 0 40';
  assert.equal(uci.positionCommand(fen, ['a7a8q']), `position fen ${fen} moves a7a8q`);
  assert.deepEqual(uci.moveFromUci('a7a8q'), { from: 'a7', to: 'a8', promotion: 'q' });
  assert.equal(uci.moveToUci({ from: 'e1', to: 'g1' }), 'e1g1');

  assert.equal(uci.variationText(Chess, uci.StartFen, ['e2e4', 'e7e5', 'g1f3']), '1. e4 e5 2. Nf3');
  assert.equal(uci.variationText(Chess, fen, ['a7a8q', 'e8d7']), '40. a8=Q+ Kd7');
  const black = 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1';
  assert.equal(uci.variationText(Chess, black, ['c7c5', 'g1f3']), '1... c5 2. Nf3');
  // A variation stops at a move that is not legal.
  assert.equal(uci.variationText(Chess, uci.StartFen, ['e2e4', 'e2e4']), '1. e4');
});
