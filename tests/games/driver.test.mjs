// The driver against a stand-in engine (fixtures/fake_engine.mjs): a clean
// match passes, and each kind of fault ends the run with status 1 and names
// the fault (node --test).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const fake = join(here, 'fixtures', 'fake_engine.mjs');
const openings = join(here, '..', 'data', 'openings.epd');
const checks = ['--checks', 'A:lastline,pvend,pv', '--checks', 'B:lastline,pvend,pv'];

function run(mode, extra = []) {
  const r = spawnSync(process.execPath, [join(here, 'match.mjs'), '--engine', fake, '--engine', fake, '--openings', openings,
    '--games', '2', '--base', '2000', '--inc', '10', '--max-plies', '8', ...checks, ...extra],
  { env: { ...process.env, FAKE_ENGINE: mode }, encoding: 'latin1', timeout: 60000 });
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
  ];
  for (const r of rows) {
    const got = run(r.mode, r.extra);
    const name = `${r.mode} ${(r.extra ?? []).join(' ')}`;
    assert.equal(got.status, r.status, `${name}:\n${got.out}`);
    assert.match(got.out, r.out, name);
  }
});
