// Plays complete games between UCI engines under a clock kept here, and
// referees them with chessops (referee.mjs), in standard chess or Chess960.
// For every engine: every move, ponder move, current move and principal
// variation must be legal, every reply must come before the mover's clock
// runs out, and a hang, a crash, a malformed bestmove line or output on
// standard error is a fault (other lines that UCI does not know are passed
// over).  For this project's engine (its "id name" begins with Brisel)
// besides: every line has one of the forms of tests/support/output_forms.h, the last
// line with a score before each best move begins with that move, and no
// principal variation goes on past a move that ends the game by mate,
// stalemate, the fifty-move rule or a threefold repetition.  Games end by the
// rules (mate, stalemate, threefold repetition, the fifty-move rule,
// insufficient material).
//
//   node match.mjs --engine A --engine B           (a match)
//   node match.mjs --engine A --opponent X ...     (a gauntlet: A against each)
//     [--games N]              games per pairing (default 6), two per opening
//     [--base MS] [--inc MS]   the clock (default 2000 + 50)
//     [--tc L=MS+MS]           another clock for engine L (A, B, ... in order)
//     [--option 'L:NAME=VALUE'] a UCI option for engine L (repeatable)
//     [--checks L:LIST]        the checks for engine L, a comma list of forms,
//                              lastline, pvend, pv, or none (default: all for
//                              Brisel engines, pv for others)
//     [--chess960]             Chess960 (sets UCI_Chess960; starts from FENs)
//     [--openings FILE] [--seed S] [--hash MB] [--max-plies P]
//     [--each-opening]         every opening of the file in turn, two games
//                              each (in place of --games random picks)
//     [--expect]               an opening line "FEN ; RESULT ; note" gives the
//                              result its games must end in (1-0, 0-1 or
//                              1/2-1/2): another result is a fault
//     [--ponder-every K]       every K-th game White's engine ponders; 0 = never
//     [--concurrency N] [--pin SET,SET,...]  N games at once, the engines of
//                              the i-th game slot pinned to the i-th set of
//                              CPUs: a CPU (3), a range (0-3) or several
//                              joined by + (0-3+8), for engines with threads
//     [--expect-below PCT]     the run fails unless engine A scores below PCT
//                              percent of the points of all its games
//     [--keep-going]           after a fault, score the game as lost by the
//                              engine at fault, restart the slot's engines and
//                              go on (the run still exits 1)
//     [--sprt --elo0 E0 --elo1 E1 [--alpha A] [--beta B]]
//                              a match as a sequential test (sprt.mjs): is A
//                              elo1 stronger than B (H1) or elo0 (H0)?  The
//                              log-likelihood ratio of the game pairs and its
//                              bounds are printed after each pair; the match
//                              stops when one is crossed, or after --games
//                              (default 20000 here) undecided.  Alpha and beta
//                              (the rates of a false H1 and a false H0) are
//                              0.05 unless given.
//     [--verbose]
//
// Exit status 0 when every game was played to its end without a fault (under
// --sprt: every game until the test decided, or all of them).
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Game, SearchWatch, pvFault, readInfo, readMove, elo, formsFromHeader } from './referee.mjs';
import { llrPentanomial, sprtBounds, sprtVerdict } from './sprt.mjs';

// --- options ----------------------------------------------------------------

const CheckNames = ['forms', 'lastline', 'pvend', 'pv'];

function parseArgs(argv) {
  const o = { engines: [], opponents: [], games: 6, base: 2000, inc: 50, tc: {}, options: {}, checks: {},
              chess960: false, openings: null, seed: 1, hash: 16, ponderEvery: 3, maxPlies: 600,
              concurrency: 1, pin: [], keepGoing: false, expectBelow: null, verbose: false, eachOpening: false, expect: false,
              sprt: false, elo0: null, elo1: null, alpha: 0.05, beta: 0.05 };
  const number = (a, v) => {
    if (!/^\d+$/.test(v ?? '')) throw new Error(`${a} needs a whole number, not "${v}"`);
    return Number(v);
  };
  const decimal = (a, v) => {
    if (!/^[-+]?(\d+\.?\d*|\.\d+)$/.test(v ?? '')) throw new Error(`${a} needs a number, not "${v}"`);
    return Number(v);
  };
  // A set of CPUs: CPU or FIRST-LAST, several joined by +; as taskset -c takes it.
  const cpuSet = (a, v) => v.split('+').map((part) => {
    const m = /^(\d+)(?:-(\d+))?$/.exec(part);
    if (!m || (m[2] !== undefined && Number(m[2]) < Number(m[1]))) {
      throw new Error(`${a} needs CPUs or ranges of them (3, 0-3, 0-3+8), not "${v}"`);
    }
    return m[2] === undefined ? m[1] : `${Number(m[1])}-${Number(m[2])}`;
  }).join(',');
  let gamesGiven = false;
  const labelled = (a, v) => {
    // No line break: an option goes to the engine as one line.
    const m = /^([A-Z]):([^\r\n]+)$/.exec(v ?? '');
    if (!m) throw new Error(`${a} needs LABEL:..., not "${v}"`);
    return [m[1], m[2]];
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i], v = () => argv[++i];
    if (a === '--engine') o.engines.push(v());
    else if (a === '--opponent') o.opponents.push(v());
    else if (a === '--games') { o.games = number(a, v()); gamesGiven = true; }
    else if (a === '--base') o.base = number(a, v());
    else if (a === '--inc') o.inc = number(a, v());
    else if (a === '--tc') {
      const t = v(), m = /^([A-Z])=(\d+)\+(\d+)$/.exec(t ?? '');
      if (!m) throw new Error(`--tc needs LABEL=BASE+INC in ms, not "${t}"`);
      o.tc[m[1]] = { base: Number(m[2]), inc: Number(m[3]) };
    } else if (a === '--option') {
      const [label, rest] = labelled(a, v());
      const eq = rest.indexOf('=');
      if (eq <= 0) throw new Error(`--option needs LABEL:NAME=VALUE, not "${rest}"`);
      (o.options[label] ??= []).push([rest.slice(0, eq), rest.slice(eq + 1)]);
    } else if (a === '--checks') {
      const [label, rest] = labelled(a, v());
      const list = rest === 'none' ? [] : rest.split(',');
      for (const c of list) if (!CheckNames.includes(c)) throw new Error(`unknown check "${c}"`);
      o.checks[label] = new Set(list);
    } else if (a === '--chess960') o.chess960 = true;
    else if (a === '--openings') o.openings = v();
    else if (a === '--seed') o.seed = number(a, v());
    else if (a === '--hash') o.hash = number(a, v());
    else if (a === '--ponder-every') o.ponderEvery = number(a, v());
    else if (a === '--max-plies') o.maxPlies = number(a, v());
    else if (a === '--concurrency') o.concurrency = Math.max(1, number(a, v()));
    else if (a === '--pin') o.pin = (v() ?? '').split(',').map((set) => cpuSet(a, set));
    else if (a === '--keep-going') o.keepGoing = true;
    else if (a === '--expect-below') o.expectBelow = number(a, v());
    else if (a === '--each-opening') o.eachOpening = true;
    else if (a === '--expect') o.expect = true;
    else if (a === '--sprt') o.sprt = true;
    else if (a === '--elo0') o.elo0 = decimal(a, v());
    else if (a === '--elo1') o.elo1 = decimal(a, v());
    else if (a === '--alpha') o.alpha = decimal(a, v());
    else if (a === '--beta') o.beta = decimal(a, v());
    else if (a === '--verbose') o.verbose = true;
    else throw new Error(`unknown argument ${a}`);
  }
  if (o.opponents.length ? o.engines.length !== 1 : o.engines.length !== 2) {
    throw new Error('give two --engine paths, or one --engine and one or more --opponent paths');
  }
  if (!o.openings) throw new Error('--openings is needed');
  if (o.sprt) {
    if (o.opponents.length) throw new Error('--sprt needs a match of two --engine paths, not a gauntlet');
    if (o.elo0 === null || o.elo1 === null) throw new Error('--sprt needs --elo0 and --elo1');
    if (!(o.elo0 < o.elo1)) throw new Error('--sprt needs --elo0 below --elo1');
    for (const [name, x] of [['--alpha', o.alpha], ['--beta', o.beta]]) {
      if (!(x > 0 && x < 0.5)) throw new Error(`${name} must lie between 0 and 0.5, not ${x}`);
    }
    if (!gamesGiven) o.games = 20000;
  } else if (o.elo0 !== null || o.elo1 !== null) {
    throw new Error('--elo0 and --elo1 go with --sprt');
  }
  if (o.pin.length && o.pin.length < o.concurrency) throw new Error('--pin needs a CPU set for each of the --concurrency slots');
  o.paths = [...o.engines, ...o.opponents];
  if (o.paths.length > 26) throw new Error('at most 26 engines');
  o.labels = o.paths.map((_, i) => String.fromCharCode(65 + i));
  for (const l of [...Object.keys(o.tc), ...Object.keys(o.options), ...Object.keys(o.checks)]) {
    if (!o.labels.includes(l)) throw new Error(`no engine ${l}`);
  }
  return o;
}

// --- this project's engine's output forms -------------------------------------

// The forms of tests/support/output_forms.h, as the engine's lines must show them.
function sessionForms() {
  return formsFromHeader(readFileSync(join(dirname(fileURLToPath(import.meta.url)), '..', 'support', 'output_forms.h'), 'latin1'));
}

let Forms = null;

// --- a small deterministic generator for the choice of openings -------------

function rng(seed) {
  let s = BigInt(seed) & 0xFFFFFFFFFFFFFFFFn;
  return () => {
    s = (s * 6364136223846793005n + 1442695040888963407n) & 0xFFFFFFFFFFFFFFFFn;
    return Number(s >> 33n);
  };
}

// --- an engine process ------------------------------------------------------

class Fault extends Error {
  constructor(message, engine = null) {
    super(message);
    this.engine = engine;  // the engine at fault
  }
}

const InformingLines = /^info string Syzygy tablebases: (\d+ tables of up to \d+ pieces, \d+ with DTZ|not in this build .*)$/;

const UciWords = new Set(['id', 'option', 'uciok', 'readyok', 'info', 'bestmove', 'copyprotection', 'registration']);

class Engine {
  constructor(o, index, cpu) {
    this.path = o.paths[index];
    this.label = o.labels[index];
    this.name = `${this.label}(${this.path})`;
    this.userChecks = o.checks[this.label];
    this.checks = new Set();
    this.options = new Map();  // advertised option names, lower case -> name
    this.idName = null;
    this.handshaken = false;
    this.lines = [];      // [{text, at}] not yet taken
    this.waiter = null;
    this.exited = null;
    this.stderr = '';
    this.sent = [];
    // The path is passed as an argument, never through a shell.
    this.proc = cpu === undefined
      ? spawn(this.path, [], { stdio: ['pipe', 'pipe', 'pipe'] })
      : spawn('taskset', ['-c', cpu, this.path], { stdio: ['pipe', 'pipe', 'pipe'] });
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
    this.proc.on('error', (err) => { this.exited = { code: null, signal: null, error: err.message }; this.wake(); });
    this.proc.on('exit', (code, signal) => { this.exited = { code, signal }; this.wake(); });
    this.proc.stdin.on('error', () => {});
  }

  get brisel() { return /^Brisel\b/.test(this.idName ?? ''); }

  fault(message) { return new Fault(`${this.name}: ${message}${this.context()}`, this); }

  wake() {
    if (this.waiter) { const w = this.waiter; this.waiter = null; w(); }
  }

  send(cmd) {
    if (this.exited) throw this.fault(`cannot send "${cmd}", the engine has exited`);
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
      if (this.exited) {
        const e = this.exited;
        throw this.fault(e.error ? `could not run: ${e.error}` : `exited (code ${e.code}, signal ${e.signal})`);
      }
      const left = deadline - performance.now();
      if (left <= 0) throw this.fault('gave no answer in time (hang)');
      await new Promise((resolve) => {
        const t = setTimeout(resolve, left);
        this.waiter = () => { clearTimeout(t); resolve(); };
      });
    }
  }

  // Checks one line: its form, and for the lines of a search (watch) its
  // moves against the searched position.  Returns {kind, best, ponder}.
  check(text, watch) {
    const line = text.replace(/\r$/, '');
    const word = line.trim().split(/\s+/)[0];
    if (this.checks.has('forms')) {
      if (!Forms.some((re) => re.test(line))) throw this.fault(`malformed line "${line}"`);
      // An info string refuses what it was sent; only the report of the
      // tables found (or of a build without them) informs.
      if (word === 'info' && /^info string /.test(line) && !InformingLines.test(line)) {
        throw this.fault(`refused our input: "${line}"`);
      }
    }
    // Other engines' lines that UCI does not know are passed over, as UCI asks.
    if (!UciWords.has(word)) return { kind: 'other', line };
    if (!this.handshaken && word !== 'uciok') return { kind: word, line };
    if (word === 'bestmove') {
      const m = /^bestmove\s+(\S+)(?:\s+ponder\s+(\S+))?\s*$/.exec(line);
      if (!m) throw this.fault(`malformed bestmove line "${line}"`);
      return { kind: 'bestmove', best: m[1], ponder: m[2] && m[2] !== '(none)' ? m[2] : null };
    }
    if (word === 'info' && watch && !/^info\s+string\b/.test(line)) {
      const info = readInfo(line);
      if (info.pv && info.pv.length && (this.checks.has('pv') || this.checks.has('pvend'))) {
        const f = pvFault(watch.game, info.pv, { ends: this.checks.has('pvend') });
        if (f) throw this.fault(`${f}: "${line}" in ${watch.game.fen()}`);
      }
      if (info.currmove && this.checks.has('pv') && !readMove(watch.game.pos, info.currmove, watch.game.chess960)) {
        throw this.fault(`illegal current move in "${line}" of ${watch.game.fen()}`);
      }
      const depth = /\bdepth (-?\d+)/.exec(line);
      if (this.checks.has('forms') && info.score && depth && Number(depth[1]) < 1) throw this.fault(`depth below 1: "${line}"`);
      watch.info(line, info);
    }
    return { kind: word, line };
  }

  // Lines up to the first of the given kind; every line is checked.
  async expect(kind, deadline, watch = null) {
    for (;;) {
      const { text, at } = await this.next(deadline);
      const c = this.check(text, watch);
      if (c.kind === kind) return { c, at };
    }
  }

  async handshake(o) {
    this.send('uci');
    const deadline = performance.now() + 20000;
    const early = [];
    for (;;) {
      const { text } = await this.next(deadline);
      const c = this.check(text, null);
      early.push(text);
      if (c.kind === 'uciok') break;
      const id = /^id\s+name\s+(.*\S)\s*$/.exec(c.line);
      if (id) this.idName = id[1];
      const opt = /^option\s+name\s+(.*?)\s+type\s/.exec(c.line);
      if (opt) this.options.set(opt[1].toLowerCase(), opt[1]);
    }
    this.handshaken = true;
    this.checks = this.userChecks ?? new Set(this.brisel ? CheckNames : ['pv']);
    // The lines up to uciok, now that the engine and so its checks are known.
    if (this.checks.has('forms')) for (const text of early) this.check(text, null);
    this.name = `${this.label}(${this.idName ?? basename(this.path)})`;
    if (this.options.has('hash')) this.send(`setoption name Hash value ${o.hash}`);
    if (o.chess960) {
      if (!this.options.has('uci_chess960')) throw this.fault('offers no UCI_Chess960 option');
      this.send('setoption name UCI_Chess960 value true');
    }
    for (const [name, value] of o.options[this.label] ?? []) {
      if (!this.options.has(name.toLowerCase())) throw this.fault(`offers no option "${name}"`);
      this.send(`setoption name ${this.options.get(name.toLowerCase())} value ${value}`);
    }
    this.send('isready');
    await this.expect('readyok', performance.now() + 20000);
  }

  async quit() {
    if (!this.exited) {
      try { this.send('quit'); } catch { /* gone already */ }
      const deadline = performance.now() + 10000;
      while (!this.exited && performance.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      if (!this.exited) { this.proc.kill('SIGKILL'); throw this.fault('did not exit on quit'); }
    }
    if (this.exited.code !== 0) throw this.fault(`exited with code ${this.exited.code}, signal ${this.exited.signal}`);
    if (this.stderr.length) throw this.fault(`wrote to standard error:\n${this.stderr}`);
  }

  kill() { if (!this.exited) this.proc.kill('SIGKILL'); }
}

// --- one game ---------------------------------------------------------------

// Time an engine may take beyond its clock before it counts as hung rather
// than merely late (both are faults; this only bounds the wait).
const HangGrace = 10000;

// The best move of a search and its ponder move, checked against the
// searched position; the best move is played on game when it is given.
function checkBest(engine, c, watch) {
  const pos = watch.game;
  if (c.best === '0000' || c.best === '(none)') {
    if (pos.hasLegalMove()) throw engine.fault(`no best move in ${pos.fen()}, which has legal moves`);
    return;
  }
  const after = pos.clone();
  if (!after.play(c.best)) throw engine.fault(`illegal best move ${c.best} in ${pos.fen()}`);
  if (engine.checks.has('lastline')) {
    const f = watch.bestFault(c.best);
    if (f) throw engine.fault(`${f} in ${pos.fen()}`);
  }
  if (c.ponder && !after.clone().play(c.ponder)) throw engine.fault(`illegal ponder move ${c.ponder} after ${c.best} in ${pos.fen()}`);
}

async function playGame(o, white, black, openingFen, ponder, log) {
  const game = new Game(openingFen, o.chess960);
  const moves = [];
  const tc = { w: o.tc[white.label] ?? { base: o.base, inc: o.inc }, b: o.tc[black.label] ?? { base: o.base, inc: o.inc } };
  const clock = { w: tc.w.base, b: tc.b.base };
  const lowest = { ...clock };
  const player = { w: white, b: black };
  const pondering = {};  // side -> {guess, watch} while that side ponders
  for (const e of [white, black]) {
    if (e.options.has('ponder')) e.send(`setoption name Ponder value ${ponder && e === white ? 'true' : 'false'}`);
    e.send('ucinewgame');
    e.send('isready');
    await e.expect('readyok', performance.now() + 20000);
  }
  const positionLine = (list) => `position fen ${openingFen}${list.length ? ' moves ' + list.join(' ') : ''}`;
  const goLine = (extra) => `go ${extra}wtime ${Math.max(0, Math.round(clock.w))} btime ${Math.max(0, Math.round(clock.b))} winc ${tc.w.inc} binc ${tc.b.inc}`;
  const end = (r, plies) => ({ ...r, plies, lowest, moves });

  for (let ply = 0; ; ply++) {
    const over = game.over();
    if (over) return end(over, ply);
    if (ply >= o.maxPlies) return end({ result: '1/2-1/2', reason: `stopped after ${o.maxPlies} plies` }, ply);

    const side = game.turn();
    const engine = player[side];
    // The mover's clock runs from here, also while a missed ponder search ends.
    const started = performance.now();
    const p = pondering[side];
    delete pondering[side];
    let watch;
    if (p && p.guess === moves[moves.length - 1]) {
      engine.send('ponderhit');
      watch = p.watch;
    } else {
      if (p) {
        // The ponder move was not played: end that search; its answer is
        // checked against the position it searched and then dropped.
        engine.send('stop');
        const { c } = await engine.expect('bestmove', started + Math.max(clock[side], 0) + HangGrace, p.watch);
        checkBest(engine, c, p.watch);
      }
      engine.send(positionLine(moves));
      engine.send(goLine(''));
      watch = new SearchWatch(game.clone());
    }
    const deadline = started + Math.max(clock[side], 0) + HangGrace;
    const { c, at } = await engine.expect('bestmove', deadline, watch);
    const used = at - started;
    clock[side] -= used;
    if (clock[side] < 0) {
      throw engine.fault(`lost on time: replied after ${used.toFixed(0)} ms with ${(clock[side] + used).toFixed(0)} ms on its clock (ply ${ply + 1}, ${game.fen()})`);
    }
    lowest[side] = Math.min(lowest[side], clock[side]);
    clock[side] += tc[side].inc;

    checkBest(engine, c, watch);
    game.play(c.best);
    moves.push(c.best);
    if (c.ponder && ponder && side === 'w' && !game.over()) {
      const after = game.clone();
      after.play(c.ponder);
      engine.send(positionLine([...moves, c.ponder]));
      engine.send(goLine('ponder '));
      pondering[side] = { guess: c.ponder, watch: new SearchWatch(after) };
    }
    if (o.verbose) log(`  ${ply + 1}. ${engine.name} ${c.best} in ${used.toFixed(0)} ms, clock ${clock[side].toFixed(0)}`);
  }
}

// Ends any ponder search still running when a game is over.
async function settle(engines) {
  for (const e of engines) {
    e.send('stop');
    e.send('isready');
    await e.expect('readyok', performance.now() + HangGrace);
  }
}

// --- the match --------------------------------------------------------------

function formatElo(r) {
  const num = (x) => (Number.isFinite(x) ? `${x >= 0 ? '+' : ''}${x.toFixed(0)}` : (x > 0 ? '+inf' : '-inf'));
  const half = (r.high - r.low) / 2;
  return `Elo ${num(r.elo)} ± ${Number.isFinite(half) ? half.toFixed(0) : 'inf'} (95%: ${num(r.low)} to ${num(r.high)})`;
}

function resultLine(title, t) {
  const r = elo(t.w, t.d, t.l);
  if (!r) return `${title}: no games`;
  return `${title}: ${r.n} games, +${t.w} =${t.d} -${t.l}, score ${(t.w + t.d / 2)}/${r.n} = ${(100 * r.score).toFixed(1)}%, ` +
         `${formatElo(r)}, draws ${(100 * r.draws).toFixed(1)}%`;
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  Forms = sessionForms();
  const log = (s) => process.stdout.write(s + '\n');
  // An opening line: a FEN (its counters may be left out), and with
  // --expect after a ";" the result its games must have; "#" begins a comment line.
  const expected = new Map();
  const openings = readFileSync(o.openings, 'latin1').split('\n').map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#'))
    .map((l) => {
      const [text, result] = l.split(';').map((f) => f.trim());
      const fen = text.split(/\s+/).length >= 6 ? text : text + ' 0 1';
      if (o.expect) {
        if (!['1-0', '0-1', '1/2-1/2'].includes(result)) throw new Error(`--expect: no result after the FEN in "${l}"`);
        expected.set(fen, result);
      }
      return fen;
    });
  for (const fen of openings) new Game(fen, o.chess960);  // a bad line fails here, before any game
  if (o.eachOpening) o.games = 2 * openings.length;

  // The pairings: the two engines of a match, or A against each opponent.
  const pairs = o.opponents.length ? o.labels.slice(1).map((l) => ['A', l]) : [['A', 'B']];
  const next = rng(o.seed);
  const pairOpenings = [];
  for (let g = 0; g < o.games; g += 2) pairOpenings.push(o.eachOpening ? openings[g >> 1] : openings[next() % openings.length]);
  // Games in the order: each pairing's first opening, then the second, ...
  // colours alternating over the two games of each opening.
  const queue = [];
  for (let g = 0; g < o.games; g++) {
    for (const [a, b] of pairs) {
      const ponder = o.ponderEvery > 0 && g % o.ponderEvery === o.ponderEvery - 1;
      queue.push({ n: queue.length + 1, a, b, white: g % 2 === 0 ? a : b, black: g % 2 === 0 ? b : a,
                   opening: pairOpenings[g >> 1], pair: g >> 1, ponder });
    }
  }
  const total = queue.length;
  const tally = {};  // "A-B" -> {w, d, l} from the first engine's view
  for (const [a, b] of pairs) tally[`${a}-${b}`] = { w: 0, d: 0, l: 0 };
  const names = {};
  let faults = 0, played = 0, clean = 0, stop = false;
  const all = [];

  // The sequential test: the pairs of games by the points A took from them
  // (0, 1/2, 1, 3/2, 2), counted once both games of a pair are scored.
  const sprt = o.sprt ? { bounds: sprtBounds(o.alpha, o.beta), pairs: [0, 0, 0, 0, 0], half: new Map(),
                          llr: 0, verdict: null, games: 0 } : null;
  const sprtState = () => `llr ${sprt.llr.toFixed(3)} (bounds ${sprt.bounds.lower.toFixed(3)} and ` +
    `${sprt.bounds.upper.toFixed(3)}), ${sprt.pairs.reduce((x, y) => x + y, 0)} pairs [${sprt.pairs.join(' ')}]`;
  const scoreForA = (job, forA) => {
    if (!sprt || sprt.verdict) return;
    const other = sprt.half.get(job.pair);
    if (other === undefined) { sprt.half.set(job.pair, forA); return; }
    sprt.half.delete(job.pair);
    sprt.pairs[Math.round((other + forA) * 2)]++;
    sprt.llr = llrPentanomial(sprt.pairs, o.elo0, o.elo1);
    sprt.verdict = sprtVerdict(sprt.llr, sprt.bounds);
    sprt.games = played;
    log(`sprt: ${sprtState()}`);
    if (sprt.verdict) {
      log(`sprt: ${sprt.verdict} accepted after ${played} games`);
      stop = true;  // the games under way are played out, no new one starts
    }
  };

  async function slot(index) {
    const cpu = o.pin.length ? o.pin[index] : undefined;
    const procs = {};
    const get = async (label) => {
      if (!procs[label]) {
        const e = new Engine(o, o.labels.indexOf(label), cpu);
        procs[label] = e;
        all.push(e);
        await e.handshake(o);
        names[label] ??= `${label} = ${e.idName ?? basename(e.path)} (${e.path}` +
          `${(o.options[label] ?? []).map(([k, v]) => `, ${k}=${v}`).join('')}` +
          `${o.tc[label] ? `, ${o.tc[label].base}+${o.tc[label].inc} ms` : ''})`;
      }
      return procs[label];
    };
    while (queue.length && !stop) {
      const job = queue.shift();
      const t0 = performance.now();
      let white = null, black = null;
      try {
        white = await get(job.white);
        black = await get(job.black);
        const r = await playGame(o, white, black, job.opening, job.ponder, log);
        await settle([white, black]);
        played++;
        const want = expected.get(job.opening);
        if (want && r.result !== want) {
          faults++;
          log(`game ${job.n}/${total}: FAULT: expected ${want}, ended ${r.result} by ${r.reason} after ${r.plies} plies` +
              ` from ${job.opening}: ${r.moves.join(' ')}`);
        } else {
          clean++;
        }
        const pts = r.result === '1-0' ? 1 : r.result === '0-1' ? 0 : 0.5;
        const forA = job.white === job.a ? pts : 1 - pts;
        const t = tally[`${job.a}-${job.b}`];
        if (forA === 1) t.w++; else if (forA === 0) t.l++; else t.d++;
        log(`game ${job.n}/${total}: ${job.white}(white) ${r.result} ${job.black}(black) by ${r.reason} after ${r.plies} plies` +
            `${job.ponder ? ' (pondering)' : ''}, least clock left w ${r.lowest.w.toFixed(0)} ms b ${r.lowest.b.toFixed(0)} ms,` +
            ` ${((performance.now() - t0) / 1000).toFixed(1)} s, from ${job.opening}`);
        if (o.verbose) log(`  moves: ${r.moves.join(' ')}`);
        scoreForA(job, forA);
      } catch (err) {
        if (!(err instanceof Fault)) throw err;
        faults++;
        log(`game ${job.n}/${total}: FAULT: ${err.message}`);
        const culprit = err.engine?.label;
        if (o.keepGoing && (culprit === job.white || culprit === job.black)) {
          // Scored as lost by the engine at fault; the slot starts afresh.
          played++;
          const t = tally[`${job.a}-${job.b}`];
          if (culprit === job.a) t.l++; else t.w++;
          log(`game ${job.n}/${total}: scored as lost by ${culprit}`);
          scoreForA(job, culprit === job.a ? 0 : 1);
          for (const e of Object.values(procs)) e.kill();
          for (const k of Object.keys(procs)) delete procs[k];
        } else {
          stop = true;  // the engines' state is no longer known
        }
      }
    }
    for (const e of Object.values(procs)) {
      try { await e.quit(); } catch (err) {
        if (!(err instanceof Fault)) throw err;
        faults++;
        log(`FAULT: ${err.message}`);
      }
    }
  }

  try {
    await Promise.all(Array.from({ length: Math.min(o.concurrency, total) }, (_, i) => slot(i)));
  } finally {
    for (const e of all) e.kill();
  }
  const tcText = (l) => (o.tc[l] ? `${o.tc[l].base}+${o.tc[l].inc}` : `${o.base}+${o.inc}`);
  log(`${o.chess960 ? 'Chess960' : 'standard chess'}, ${o.labels.map((l) => `${l} at ${tcText(l)} ms`).join(', ')}`);
  for (const l of o.labels) log(names[l] ?? `${l} = ${o.paths[o.labels.indexOf(l)]} (not started)`);
  for (const [a, b] of pairs) log(resultLine(`${a} vs ${b}`, tally[`${a}-${b}`]));
  if (pairs.length > 1) {
    const sum = { w: 0, d: 0, l: 0 };
    for (const t of Object.values(tally)) { sum.w += t.w; sum.d += t.d; sum.l += t.l; }
    log(resultLine('A vs all', sum));
  }
  if (sprt) {
    const test = `elo0 ${o.elo0}, elo1 ${o.elo1}, alpha ${o.alpha}, beta ${o.beta}`;
    log(sprt.verdict ? `SPRT (${test}): ${sprt.verdict} accepted after ${sprt.games} games, ${sprtState()}`
                     : `SPRT (${test}): undecided after ${played} games, ${sprtState()}`);
  }
  log(`games: ${clean} passed, ${faults} failed`);
  let scoreBelow = true;
  if (o.expectBelow !== null) {
    const sum = { w: 0, d: 0, l: 0 };
    for (const t of Object.values(tally)) { sum.w += t.w; sum.d += t.d; sum.l += t.l; }
    const n = sum.w + sum.d + sum.l;
    const share = n ? (100 * (sum.w + sum.d / 2)) / n : 0;
    scoreBelow = n > 0 && share < o.expectBelow;
    log(`A scored ${share.toFixed(1)}%, ${scoreBelow ? '' : 'not '}below the ${o.expectBelow}% expected`);
  }
  process.exit(faults === 0 && (clean === total || sprt?.verdict) && scoreBelow ? 0 : 1);
}

main().catch((err) => {
  process.stdout.write(`error: ${err.stack || err}\n`);
  process.exit(2);
});
