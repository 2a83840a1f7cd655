// The page's side of the engine: the worker (worker.js), the handshake, and
// searches that each get their one bestmove in the order they were started.
import { parseBestMove, parseInfo, parseOption } from './uci.js';

const SentLinesKept = 50000;

export class Engine {
  // onLine(line) sees every line of output; onFailure(reason) a worker or an
  // engine that could not start or broke down.
  constructor({ onLine = () => {}, onFailure = () => {} } = {}) {
    this.onLine = onLine;
    this.onFailure = onFailure;
    this.options = new Map();
    this.name = '';
    this.threads = false;  // the build with threads runs
    this.sent = [];        // the lines sent, for a look from the console and the tests
    this.searches = [];    // started, bestmove not yet come: the first is the one running
    this.readyWaiters = [];
    this.uciWaiter = null;
  }

  // Starts the worker and the handshake; resolves once uciok has come.
  start() {
    return new Promise((resolve, reject) => {
      const fail = (reason) => {
        this.onFailure(reason);
        reject(new Error(reason));
      };
      if (typeof WebAssembly !== 'object') {
        fail('This browser cannot run WebAssembly, which the engine needs.');
        return;
      }
      try {
        this.worker = new Worker(new URL('./worker.js', import.meta.url));
      } catch (error) {
        fail(`The engine's worker cannot start (${error.message}). Open the page from a web server, not as a file.`);
        return;
      }
      this.worker.onerror = (event) => {
        event.preventDefault();
        fail(`The engine's worker cannot start: ${event.message || 'its script did not load'}.`);
      };
      this.worker.onmessage = (event) => {
        const m = event.data;
        if (m.type === 'line') this.receive(m.line);
        else if (m.type === 'ready') this.threads = m.threads;
        else if (m.type === 'failed') fail(`The engine cannot run: ${m.reason}`);
        else if (m.type === 'exit') this.onFailure(`The engine ended (status ${m.status}).`);
      };
      this.uciWaiter = resolve;
      this.send('uci');
    });
  }

  send(line) {
    this.sent.push(line);
    if (this.sent.length > SentLinesKept) this.sent.splice(0, this.sent.length - SentLinesKept);
    this.worker.postMessage(line);
  }

  receive(line) {
    this.onLine(line);
    if (line.startsWith('option ')) {
      const option = parseOption(line);
      if (option) this.options.set(option.name, option);
    } else if (line.startsWith('id name ')) {
      this.name = line.slice(8);
    } else if (line === 'uciok' && this.uciWaiter) {
      this.uciWaiter();
      this.uciWaiter = null;
    } else if (line === 'readyok') {
      const waiter = this.readyWaiters.shift();
      if (waiter) waiter();
    } else if (line.startsWith('info ')) {
      const running = this.searches[0];
      if (running && running.onInfo) running.onInfo(parseInfo(line));
    } else if (line.startsWith('bestmove')) {
      const done = this.searches.shift();
      if (done) done.resolve(done.cancelled ? null : parseBestMove(line));
    }
  }

  isready() {
    return new Promise((resolve) => {
      this.readyWaiters.push(resolve);
      this.send('isready');
    });
  }

  get searching() {
    return this.searches.some((s) => !s.cancelled);
  }

  // Ends the searches running (their bestmove resolves them with null).
  cancel() {
    if (!this.searches.length) return;
    for (const s of this.searches) s.cancelled = true;
    this.send('stop');
  }

  // Stops the running search; its bestmove still resolves it.
  stop() {
    if (this.searches.length) this.send('stop');
  }

  // A search after the commands (setoption, position), ended by the go
  // line's limit or by stop: resolves with {move, ponder}, or null when it
  // was cancelled.  A search still running is cancelled first.
  search(commands, go, onInfo) {
    this.cancel();
    for (const line of commands) this.send(line);
    return new Promise((resolve) => {
      this.searches.push({ resolve, onInfo, cancelled: false });
      this.send(go);
    });
  }
}
