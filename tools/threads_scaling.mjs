// How the search scales with threads: the time to a fixed depth and the
// speed (nodes per second) of each thread count over a set of positions,
// every search from cleared tables (Clear Hash), and the speed-up against
// the first count given.  The time to depth of one search is the time from
// its go to its bestmove.  Each position is searched by every count in turn.
//
//   node tools/threads_scaling.mjs ENGINE [--threads 1,2,4,8] [--depth 14]
//       [--positions 40] [--openings tests/data/openings.epd] [--hash 256]
//       [--runs 1] [--save FILE] [--against FILE] [--verbose] [--movetime MS]
//
// --save writes the figures of every count to FILE (JSON); --against takes
// the first count's figures from such a file instead of searching them
// anew (the same positions and depth).
// The positions are spread evenly over the openings file.  With --runs R
// each thread count searches every position R times; a count's time of a
// position is the median of its runs.  Pin the whole run to the cores it may
// use with taskset.
//
// --movetime MS searches each position for that fixed time instead (from
// the opening's position, tables kept) and reports, for each count, how long
// after the move time each answer came: the time the main thread takes to
// stop its helpers and answer, which the clock of a game counts too.
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';

function parseArgs(argv) {
  const o = { engine: null, threads: [1, 2, 4, 8], depth: 14, positions: 40, openings: 'tests/data/openings.epd',
              hash: 256, runs: 1, verbose: false, save: null, against: null, movetime: 0 };
  const whole = (a, v) => {
    if (!/^\d+$/.test(v ?? '') || Number(v) < 1) throw new Error(`${a} needs a whole number above 0, not "${v}"`);
    return Number(v);
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], v = () => argv[++i];
    if (a === '--threads') o.threads = (v() ?? '').split(',').map((t) => whole(a, t));
    else if (a === '--depth') o.depth = whole(a, v());
    else if (a === '--positions') o.positions = whole(a, v());
    else if (a === '--openings') o.openings = v();
    else if (a === '--hash') o.hash = whole(a, v());
    else if (a === '--runs') o.runs = whole(a, v());
    else if (a === '--verbose') o.verbose = true;
    else if (a === '--save') o.save = v();
    else if (a === '--against') o.against = v();
    else if (a === '--movetime') o.movetime = whole(a, v());
    else if (!o.engine && !a.startsWith('--')) o.engine = a;
    else throw new Error(`unknown argument ${a}`);
  }
  if (!o.engine) throw new Error('give the engine');
  return o;
}

class Engine {
  constructor(path) {
    this.proc = spawn(path, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buffer = '';
    this.waiting = null;
    this.proc.stdout.setEncoding('latin1');
    this.proc.stdout.on('data', (chunk) => {
      this.buffer += chunk;
      let at;
      while ((at = this.buffer.indexOf('\n')) >= 0) {
        const line = this.buffer.slice(0, at);
        this.buffer = this.buffer.slice(at + 1);
        if (this.waiting) this.waiting(line);
      }
    });
  }
  send(text) { this.proc.stdin.write(text + '\n'); }
  // Resolves with the lines up to the first that starts with prefix.
  until(prefix) {
    const lines = [];
    return new Promise((resolve) => {
      this.waiting = (line) => {
        lines.push(line);
        if (line.startsWith(prefix)) { this.waiting = null; resolve(lines); }
      };
    });
  }
  async ready() { this.send('isready'); await this.until('readyok'); }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const geomean = (xs) => Math.exp(xs.reduce((t, x) => t + Math.log(x), 0) / xs.length);
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(p * xs.length))];

// The engine with the run's Hash and this many threads, ready.
async function startEngine(o, threads) {
  const e = new Engine(o.engine);
  e.send('uci');
  await e.until('uciok');
  e.send(`setoption name Hash value ${o.hash}`);
  e.send(`setoption name Threads value ${threads}`);
  await e.ready();
  return e;
}

// Each count searches each position for the move time; the figures are the
// times past it at which the answers came.
async function answerDelays(o, fens) {
  for (const threads of o.threads) {
    const e = await startEngine(o, threads);
    const late = [];
    for (const fen of fens) {
      for (let run = 0; run < o.runs; run++) {
        e.send(`position fen ${fen}`);
        await e.ready();
        const start = process.hrtime.bigint();
        e.send(`go movetime ${o.movetime}`);
        await e.until('bestmove');
        late.push(Number(process.hrtime.bigint() - start) / 1e6 - o.movetime);
      }
    }
    e.send('quit');
    console.log(`threads ${String(threads).padStart(3)}: ${late.length} searches of ${o.movetime} ms answered ` +
                `${median(late).toFixed(2)} ms late (median), ${percentile(late, 0.95).toFixed(2)} ms (95th ` +
                `percentile), ${Math.max(...late).toFixed(2)} ms at most`);
  }
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  const lines = readFileSync(o.openings, 'latin1').split('\n').map((l) => l.trim()).filter((l) => l);
  const step = Math.max(1, Math.floor(lines.length / o.positions));
  const fens = [];
  for (let i = 0; i < lines.length && fens.length < o.positions; i += step) fens.push(lines[i].split(' ').slice(0, 6).join(' '));
  if (o.movetime) return answerDelays(o, fens);

  // One engine per count, all alive: each position is searched by every
  // count in turn, so that a drift of the machine's speed touches all alike.
  const results = [];  // per thread count: {threads, ms[], nodes[]}
  let saved = null;
  if (o.against) {
    saved = JSON.parse(readFileSync(o.against, 'latin1'));
    if (saved.depth !== o.depth || saved.fens.join('|') !== fens.join('|')) {
      throw new Error(`${o.against} holds other positions or another depth`);
    }
    results.push(saved.results[0]);
  }
  const engines = [];
  for (const threads of o.threads) {
    const e = await startEngine(o, threads);
    engines.push(e);
    results.push({ threads, ms: [], nodes: [] });
  }
  const first = saved ? 1 : 0;
  for (const fen of fens) {
    for (let k = 0; k < engines.length; k++) {
      const e = engines[k], r = results[first + k];
      const runs = [], counts = [];
      for (let run = 0; run < o.runs; run++) {
        e.send('ucinewgame');
        e.send('setoption name Clear Hash');
        await e.ready();
        e.send(`position fen ${fen}`);
        const start = process.hrtime.bigint();
        e.send(`go depth ${o.depth}`);
        const out = await e.until('bestmove');
        runs.push(Number(process.hrtime.bigint() - start) / 1e6);
        const m = out.map((l) => /^info nodes (\d+)/.exec(l)).filter((x) => x).pop();
        counts.push(m ? Number(m[1]) : 0);
      }
      r.ms.push(median(runs));
      r.nodes.push(median(counts));
      if (o.verbose) console.log(`threads ${r.threads}: ${fen}: ${median(runs).toFixed(0)} ms, ${median(counts)} nodes`);
    }
  }
  for (const e of engines) e.send('quit');
  for (const r of results) {
    const totalMs = r.ms.reduce((a, b) => a + b, 0), totalNodes = r.nodes.reduce((a, b) => a + b, 0);
    console.log(`threads ${r.threads}: depth ${o.depth}, ${fens.length} positions, ${(totalMs / 1000).toFixed(1)} s, ` +
                `median ${median(r.ms).toFixed(0)} ms, ${(totalNodes / totalMs / 1000).toFixed(3)} Mnps`);
  }
  if (o.save) writeFileSync(o.save, JSON.stringify({ depth: o.depth, fens, results }));
  const base = results[0];
  const baseNps = base.nodes.reduce((a, b) => a + b, 0) / base.ms.reduce((a, b) => a + b, 0);
  console.log(`\nagainst ${base.threads} thread(s): time to depth ${o.depth} (speed-up of each position's time: ` +
              'median, geometric mean, and of the total time), nodes per second, nodes to the depth (median ratio)');
  for (const r of results) {
    const speedups = r.ms.map((t, i) => base.ms[i] / t);
    const total = base.ms.reduce((a, b) => a + b, 0) / r.ms.reduce((a, b) => a + b, 0);
    const nps = r.nodes.reduce((a, b) => a + b, 0) / r.ms.reduce((a, b) => a + b, 0);
    const nodeRatio = median(r.nodes.map((n, i) => n / base.nodes[i]));
    console.log(`threads ${String(r.threads).padStart(3)}: time to depth x${median(speedups).toFixed(2)} median, ` +
                `x${geomean(speedups).toFixed(2)} geometric mean, x${total.toFixed(2)} total; ` +
                `nps x${(nps / baseNps).toFixed(2)} (${(nps / 1000).toFixed(3)} Mnps); nodes x${nodeRatio.toFixed(2)}`);
  }
}

main().catch((err) => {
  console.error(err.message);
  process.exit(2);
});
