// The driver against a stand-in engine (fixtures/fake_engine.mjs): a clean
// match passes, each kind of fault ends the run with status 1 and names the
// fault, and a sequential test stops once it has decided (node --test).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const fake = join(here, 'fixtures', 'fake_engine.mjs');
const openings = join(here, '..', 'data', 'openings.epd');
const checks = ['--checks', 'A:lastline,pvend,pv', '--checks', 'B:lastline,pvend,pv'];

function run(mode, extra = [], games = ['--games', '2'], env = {}) {
  const r = spawnSync(process.execPath, [join(here, 'match.mjs'), '--engine', fake, '--engine', fake, '--openings', openings,
    ...games, '--base', '2000', '--inc', '10', '--max-plies', '8', ...checks, ...extra],
  { env: { ...process.env, FAKE_ENGINE: mode, ...env }, encoding: 'latin1', timeout: 60000 });
  return { status: r.status, out: r.stdout + r.stderr };
}

test('Faults_Of_An_Engine_End_The_Match', () => {
  const rows = [
    { mode: 'good', status: 0, out: /A vs B: 2 games, \+0 =2 -0.*\ngames: 2 passed, 0 failed/ },
    { mode: 'good', extra: ['--concurrency', '2'], status: 0, out: /games: 2 passed, 0 failed/ },
    { mode: 'good', extra: ['--expect-below', '51'], status: 0, out: /A scored 50\.0%, below the 51% expected/ },
    { mode: 'good', extra: ['--expect-below', '50'], status: 1, out: /A scored 50\.0%, not below the 50% expected/ },
    { mode: 'noscore', status: 1, out: /A\(Fake\): bestmove \S+ after a search that printed no line with a score/ },
    { mode: 'otherpv', status: 1, out: /A\(Fake\): bestmove \S+ does not begin the last line with a score/ },
    { mode: 'noscore', extra: ['--checks', 'A:pv', '--checks', 'B:pv'], status: 0, out: /games: 2 passed/ },
    { mode: 'illegal', status: 1, out: /A\(Fake\): illegal best move a1a1/ },
    { mode: 'slow', status: 1, out: /A\(Fake\): lost on time/ },
    { mode: 'slow', extra: ['--keep-going'], status: 1, out: /scored as lost by A[\s\S]*scored as lost by B[\s\S]*A vs B: 2 games, \+1 =0 -1/ },
    { mode: 'stderr', status: 1, out: /wrote to standard error:\nwarming up/ },
    { mode: 'crash', status: 1, out: /A\(Fake\): exited \(code 3/ },
    { mode: 'good', extra: ['--openings', join(here, 'fixtures', 'fifty.epd')], status: 1,
      out: /goes on after move 2 \(e8d7\) that ends the game by fifty-move rule/ },
    // Expected results: the stand-in draws everything within its 8 plies.
    { mode: 'good', extra: ['--openings', join(here, 'fixtures', 'expect.epd'), '--each-opening', '--expect'], status: 1,
      out: /game 3\/4: FAULT: expected 1-0, ended 1\/2-1\/2 by stopped after 8 plies[\s\S]*games: 2 passed, 2 failed/ },
  ];
  for (const r of rows) {
    const got = run(r.mode, r.extra);
    const name = `${r.mode} ${(r.extra ?? []).join(' ')}`;
    assert.equal(got.status, r.status, `${name}:\n${got.out}`);
    assert.match(got.out, r.out, name);
  }
});

// The stand-in with Mates on mates at once in one of the two openings of
// fixtures/sprt.epd (the other is a draw by material): against one without,
// it wins as White there and draws the rest, a pair of 3/2 or 1 points.
test('Sequential_Test_Stops_When_Decided', () => {
  const sprt = ['--openings', join(here, 'fixtures', 'sprt.epd'), '--sprt', '--elo0', '0', '--elo1', '20'];
  const rows = [
    // Seven pairs of 3/2 and one of 1 point (seed 1) cross the upper bound:
    // llr 3.398 > 2.944, the figure of the arithmetic's test.
    { name: 'A stronger', extra: [...sprt, '--option', 'A:Mates=true'], status: 0,
      out: /sprt: llr 2\.591 \(bounds -2\.944 and 2\.944\), 7 pairs \[0 0 2 5 0\][\s\S]*sprt: llr 3\.398 \(bounds -2\.944 and 2\.944\), 8 pairs \[0 0 2 6 0\]\nsprt: H1 accepted after 16 games\n[\s\S]*A vs B: 16 games, \+6 =10 -0[\s\S]*SPRT \(elo0 0, elo1 20, alpha 0\.05, beta 0\.05\): H1 accepted after 16 games, llr 3\.398[\s\S]*games: 16 passed, 0 failed/ },
    { name: 'B stronger', extra: [...sprt, '--option', 'B:Mates=true'], status: 0,
      out: /sprt: H0 accepted after \d+ games[\s\S]*A vs B: \d+ games, \+0 =\d+ -\d+/ },
    // A bound on the games: undecided, and no game beyond it.
    { name: 'undecided', extra: [...sprt, '--option', 'A:Mates=true'], games: ['--games', '4'], status: 0,
      out: /SPRT \(elo0 0, elo1 20, alpha 0\.05, beta 0\.05\): undecided after 4 games, llr 0\.407 [\s\S]*games: 4 passed, 0 failed/ },
    { name: 'two at once', extra: [...sprt, '--option', 'A:Mates=true', '--concurrency', '2'], status: 0,
      out: /sprt: H1 accepted after \d+ games[\s\S]*games: \d+ passed, 0 failed/ },
    { name: 'no hypotheses', extra: ['--sprt'], status: 2, out: /--sprt needs --elo0 and --elo1/ },
    { name: 'hypotheses in the wrong order', extra: ['--sprt', '--elo0', '5', '--elo1', '-5'], status: 2,
      out: /--sprt needs --elo0 below --elo1/ },
    { name: 'alpha out of range', extra: [...sprt, '--alpha', '0.7'], status: 2, out: /--alpha must lie between 0 and 0\.5/ },
  ];
  for (const r of rows) {
    const got = run('good', r.extra, r.games ?? []);
    assert.equal(got.status, r.status, `${r.name}:\n${got.out}`);
    assert.match(got.out, r.out, r.name);
    const played = [...got.out.matchAll(/^game \d+\/\d+: /gm)].length;
    if (r.status === 0) assert.ok(played <= 40, `${r.name}: ${played} games, the test should have stopped`);
  }
});

// --pin gives each game slot a set of CPUs (an engine with threads needs
// several): the stand-in says on standard error, a fault, when it runs on
// none of the sets it was told of (FAKE_CPUS).  The sets are made of the
// CPUs this process may use.
test('Pinned_Slots_Run_Their_Engines_On_Their_Sets_Of_CPUs', (t) => {
  const allowed = /^Cpus_allowed_list:\s*(\S+)$/m.exec(readFileSync('/proc/self/status', 'latin1'))[1];
  const cpus = allowed.split(',').flatMap((part) => {
    const [first, last = first] = part.split('-').map(Number);
    return Array.from({ length: last - first + 1 }, (_, i) => first + i);
  });
  if (cpus.length < 2) { t.skip(`two CPUs are needed, this process has ${allowed}`); return; }
  const [a, b] = cpus;
  const rows = [
    { name: 'a set and a range', pin: `${a}+${b},${b}-${b}`, cpus: `${a},${b};${b}`, status: 0,
      out: /games: 2 passed, 0 failed/ },
    { name: 'the wrong CPU shows', pin: `${a},${a}`, cpus: `${b}`, status: 1, out: new RegExp(`pinned to ${a}, none of ${b}`) },
    { name: 'a range backwards', pin: `${b}-${a}`, status: 2, out: /--pin needs CPUs or ranges of them \(3, 0-3, 0-3\+8\)/ },
    { name: 'no number', pin: 'x', status: 2, out: /--pin needs CPUs or ranges of them/ },
    { name: 'a set short', pin: `${a}`, status: 2, out: /--pin needs a CPU set for each of the --concurrency slots/ },
  ];
  for (const r of rows) {
    const got = run('good', ['--concurrency', '2', '--pin', r.pin], ['--games', '2'], r.cpus ? { FAKE_CPUS: r.cpus } : {});
    assert.equal(got.status, r.status, `${r.name}:\n${got.out}`);
    assert.match(got.out, r.out, r.name);
  }
});
