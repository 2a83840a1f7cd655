// The page's reading of the engine's UCI output and the choices it makes
// from it: option lines, search lines, the strength control, scores and
// variations as a person reads them.  Plain functions, without the page or
// the worker, so that node tests them (web/tests/uci.test.mjs).

// "option name Skill Level type spin default 20 min 0 max 20": the name runs
// up to the word type; spin figures as numbers.  null for another line.
export function parseOption(line) {
  const m = /^option name (.+?) type (\w+)(.*)$/.exec(line);
  if (!m) return null;
  const option = { name: m[1], type: m[2] };
  const rest = m[3];
  const def = /(?:^| )default ?(.*?)(?= min | max | var |$)/.exec(rest);
  if (def) option.default = def[1];
  for (const key of ['min', 'max']) {
    const k = new RegExp(`(?:^| )${key} (-?\\d+)`).exec(rest);
    if (k) option[key] = Number(k[1]);
  }
  if (option.type === 'spin' && option.default !== undefined) option.default = Number(option.default);
  if (option.type === 'check') option.default = option.default === 'true';
  const vars = [...rest.matchAll(/ var (.+?)(?= var |$)/g)].map((v) => v[1]);
  if (vars.length) option.vars = vars;
  return option;
}

const InfoNumbers = ['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'hashfull', 'time', 'currmovenumber'];

// An info line as an object: the numbers, score {cp} or {mate} with its
// bound, pv as a list of moves, string as text.  null for another line.
export function parseInfo(line) {
  if (!line.startsWith('info')) return null;
  const words = line.split(' ');
  const info = {};
  for (let i = 1; i < words.length; i++) {
    const w = words[i];
    if (InfoNumbers.includes(w)) {
      info[w] = Number(words[++i]);
    } else if (w === 'score') {
      const kind = words[++i];
      info.score = { [kind]: Number(words[++i]) };
      if (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') info.score.bound = words[++i];
    } else if (w === 'currmove') {
      info.currmove = words[++i];
    } else if (w === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    } else if (w === 'string') {
      info.string = words.slice(i + 1).join(' ');
      break;
    }
  }
  return info;
}

// "bestmove e2e4 ponder e7e5": {move, ponder}; null for another line.
export function parseBestMove(line) {
  const m = /^bestmove (\S+)(?: ponder (\S+))?$/.exec(line);
  return m ? { move: m[1], ponder: m[2] || null } : null;
}

// The strength control the engine's options allow: its Elo where it offers
// UCI_Elo (with UCI_LimitStrength), else its Skill Level, else only the
// time it thinks per move.
export function strengthControl(options) {
  const elo = options.get('UCI_Elo');
  if (elo && elo.type === 'spin' && options.has('UCI_LimitStrength')) {
    return { kind: 'elo', option: 'UCI_Elo', min: elo.min, max: elo.max, default: elo.default };
  }
  const skill = options.get('Skill Level');
  if (skill && skill.type === 'spin') {
    return { kind: 'skill', option: 'Skill Level', min: skill.min, max: skill.max, default: skill.default };
  }
  return { kind: 'movetime' };
}

// The setoption lines that give the control its value; null as the value is
// the engine at full strength.
export function strengthCommands(control, value) {
  if (control.kind === 'elo') {
    if (value === null) return ['setoption name UCI_LimitStrength value false'];
    return ['setoption name UCI_LimitStrength value true', `setoption name UCI_Elo value ${value}`];
  }
  if (control.kind === 'skill') {
    return [`setoption name Skill Level value ${value === null ? control.max : value}`];
  }
  return [];
}

// The Threads the page offers: up to what the engine accepts and the device
// has; with one, why.
export function threadChoice(options, isolated, cores) {
  const threads = options.get('Threads');
  const engineMax = threads && threads.type === 'spin' ? threads.max : 1;
  const max = Math.max(1, Math.min(engineMax, cores || 1));
  let note = '';
  if (engineMax <= 1 && !isolated) {
    note = 'One thread: this page is not cross-origin isolated, so the browser gives it no shared memory.';
  } else if (engineMax <= 1) {
    note = 'One thread: this build of the engine has no threads.';
  }
  return { max, note };
}

// A score from White's point of view, as a person reads it: "+0.35",
// "-1.20", "#3" (White mates in 3), "-#2" (Black mates in 2); the side to
// move is the engine's point of view.
export function scoreText(score, whiteToMove) {
  const sign = whiteToMove ? 1 : -1;
  let text;
  if (score.mate !== undefined) {
    const m = score.mate * sign;
    text = (m < 0 ? '-#' : '#') + Math.abs(m);
  } else {
    const cp = score.cp * sign;
    text = (cp > 0 ? '+' : cp < 0 ? '-' : '') + (Math.abs(cp) / 100).toFixed(2);
  }
  if (score.bound === 'lowerbound') text += whiteToMove ? '≥' : '≤';
  if (score.bound === 'upperbound') text += whiteToMove ? '≤' : '≥';
  return text;
}

// "e7e8q" as chess.js takes a move.
export function moveFromUci(uci) {
  const move = { from: uci.slice(0, 2), to: uci.slice(2, 4) };
  if (uci.length > 4) move.promotion = uci[4];
  return move;
}

export function moveToUci(move) {
  return move.from + move.to + (move.promotion || '');
}

export const StartFen = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// The position command of a game from its first position.
export function positionCommand(startFen, moves) {
  const base = startFen === StartFen ? 'position startpos' : `position fen ${startFen}`;
  return moves.length ? `${base} moves ${moves.join(' ')}` : base;
}

// A variation in standard notation with move numbers, from the position fen
// ("1. e4 e5 2. Nf3", "12... Qd7 13. Rfe1"); it stops at a move that is not
// legal.  Chess is chess.js's class.
export function variationText(Chess, fen, pv) {
  const board = new Chess(fen);
  const parts = [];
  for (let i = 0; i < pv.length; i++) {
    const white = board.turn() === 'w';
    const number = board.moveNumber();
    let san;
    try {
      san = board.move(moveFromUci(pv[i])).san;
    } catch {
      break;
    }
    if (white) parts.push(`${number}. ${san}`);
    else parts.push(i === 0 ? `${number}... ${san}` : san);
  }
  return parts.join(' ');
}
