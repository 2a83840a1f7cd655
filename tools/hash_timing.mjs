// Times what a big Hash table costs an interface: the setoption that makes it
// (answered by the isready after it), the first new game (whose clearing
// takes the table's pages from the system), a search, a new game and Clear
// Hash on the table the search has used, and the same search in the cleared
// table.  Each figure is the time from the command to the engine's readyok
// (for a search, its bestmove).
//
//   node tools/hash_timing.mjs ENGINE MB [THREADS]
import { spawn } from 'node:child_process';

const [engine, megabytes, threads = '1'] = process.argv.slice(2);
if (!engine || !/^\d+$/.test(megabytes ?? '') || !/^\d+$/.test(threads)) {
  console.error('usage: node tools/hash_timing.mjs ENGINE MB [THREADS]');
  process.exit(2);
}

const child = spawn(engine, [], { stdio: ['pipe', 'pipe', 'inherit'] });
let buffer = '';
const waiting = [];
child.stdout.on('data', (chunk) => {
  buffer += chunk;
  let at;
  while ((at = buffer.indexOf('\n')) >= 0) {
    const line = buffer.slice(0, at);
    buffer = buffer.slice(at + 1);
    if (line.startsWith('info string')) console.log(line);
    if (waiting.length && line.startsWith(waiting[0].prefix)) waiting.shift().resolve();
  }
});
const until = (prefix) => new Promise((resolve) => waiting.push({ prefix, resolve }));
const send = (text) => child.stdin.write(text + '\n');

// The time from the commands to the readyok of the isready after them, ms.
async function timed(commands) {
  const start = process.hrtime.bigint();
  for (const c of commands) send(c);
  send('isready');
  await until('readyok');
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// The time of one search of the start position, ms.
async function search() {
  const start = process.hrtime.bigint();
  send('position startpos');
  send('go depth 12');
  await until('bestmove');
  return Number(process.hrtime.bigint() - start) / 1e6;
}

const figures = [];
send('uci');
await until('uciok');
await timed([`setoption name Threads value ${threads}`]);
figures.push(['setoption Hash', await timed([`setoption name Hash value ${megabytes}`])]);
figures.push(['the first ucinewgame', await timed(['ucinewgame'])]);
figures.push(['a search, go depth 12', await search()]);
figures.push(['ucinewgame after it', await timed(['ucinewgame'])]);
figures.push(['the same search', await search()]);
figures.push(['Clear Hash after it', await timed(['setoption name Clear Hash'])]);
send('quit');
for (const [what, ms] of figures) console.log(`${megabytes} MB, ${threads} threads: ${what}: ${ms.toFixed(1)} ms`);
