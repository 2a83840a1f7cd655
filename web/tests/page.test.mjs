// The page (build/web/site) in headless Chromium, driven by playwright-core
// as a person uses it: it loads and starts the engine (with threads where it
// is served cross-origin isolated, with one thread and a note where not); a
// whole game against the engine played by clicking and dragging, every
// engine move legal by chess.js; an analysis whose lines deepen and stop on
// request; FEN and PGN in and out.  A screenshot of the page after the game
// stays in BRISEL_WEB_ARTIFACTS.
//
//   node --test web/tests/page.test.mjs
//
// BRISEL_WEB_SITE is the page (build/web/site by default), BRISEL_CHROMIUM
// the browser (chromium on the path by default), BRISEL_WEB_ARTIFACTS where
// the screenshot goes (build/web/artifacts by default).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { Chess } from 'chess.js';
import { findChromium, launchChromium } from '../chromium.mjs';
import { serve } from '../serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.BRISEL_WEB_SITE || path.join(here, '..', '..', 'build', 'web', 'site');
const artifacts = process.env.BRISEL_WEB_ARTIFACTS || path.join(here, '..', '..', 'build', 'web', 'artifacts');

const executablePath = findChromium();
const Wait = 60000;  // for anything the page does, on a loaded machine

let browser;
const servers = {};

before(async () => {
  assert.ok(existsSync(path.join(site, 'index.html')), `no page in ${site}: build it (npm run build) or set BRISEL_WEB_SITE`);
  assert.ok(executablePath, 'no chromium on the path: install it or set BRISEL_CHROMIUM');
  servers.isolated = await serve(site, { port: 0, isolated: true });
  servers.plain = await serve(site, { port: 0, isolated: false });
  browser = await launchChromium(executablePath);
});

after(async () => {
  if (browser) await browser.close();
  for (const s of Object.values(servers)) s.server.close();
});

// A page that has started its engine; its errors are collected.
async function openPage(server = servers.isolated) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 1000 } });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('console', (m) => m.type() === 'error' && page.errors.push(m.text()));
  await page.goto(server.url);
  await page.waitForSelector('body[data-engine=ready]', { timeout: Wait });
  return page;
}

const text = (page, selector) => page.textContent(selector);

// The bestmove lines the engine has sent, counted in the page.
const bestmoveCount = () => window.brisel.log.filter((l) => l.startsWith('bestmove')).length;

// The position as the page exports it.
async function pageFen(page) {
  await page.click('#export-fen');
  return page.inputValue('#fen');
}

async function squareCentre(page, square) {
  const box = await page.locator(`#board [data-square="${square}"]`).first().boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A move on the board by two clicks or by a drag, and the piece chosen in
// the promotion dialog.
async function playOnBoard(page, move, drag) {
  const from = await squareCentre(page, move.from);
  const to = await squareCentre(page, move.to);
  if (drag) {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 4 });
    await page.mouse.move(to.x, to.y, { steps: 4 });
    await page.mouse.up();
  } else {
    await page.mouse.click(from.x, from.y);
    await page.mouse.click(to.x, to.y);
  }
  if (move.promotion) {
    const choice = page.locator(`#board .promotion-dialog-group [data-piece="${move.color}${move.promotion}"]`).first();
    await choice.click();
  }
}

// A fixed sequence of pseudo-random numbers, so that every run plays the same moves.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

test('the page starts the engine: threads where it is cross-origin isolated, one thread and why where not', async () => {
  const isolated = await openPage(servers.isolated);
  assert.match(await text(isolated, '#engine-info'), /^Brisel .*WebAssembly, threads on shared memory$/);
  assert.equal(await text(isolated, '#threads-note'), '');
  const cores = await isolated.evaluate(() => navigator.hardwareConcurrency);
  assert.equal(await isolated.locator('#threads option').count(), Math.min(cores, 256));
  // The engine offers UCI_Elo: the strength is an Elo in its range.
  assert.match(await text(isolated, '#strength'), /^Strength \(Elo\)/);
  const elo = isolated.locator('#strength-value');
  assert.deepEqual([await elo.getAttribute('min'), await elo.getAttribute('max')], ['1350', '2000']);
  assert.equal(await isolated.locator('#full-strength').isChecked(), false);
  assert.equal(await text(isolated, '#status'), 'Your move');
  assert.deepEqual(isolated.errors, []);
  await isolated.close();

  const plain = await openPage(servers.plain);
  assert.match(await text(plain, '#engine-info'), /WebAssembly, one thread$/);
  assert.match(await text(plain, '#threads-note'), /not cross-origin isolated/);
  assert.equal(await plain.locator('#threads').isDisabled(), true);
  assert.deepEqual(plain.errors, []);
  await plain.close();
});

// The Elo the page asks for before each of the engine's moves of a game.
function strengthBeforeEachGo(sent) {
  const asked = [];
  let limit = null;
  let elo = null;
  for (const line of sent) {
    const m = /^setoption name (UCI_LimitStrength|UCI_Elo) value (\S+)$/.exec(line);
    if (m && m[1] === 'UCI_LimitStrength') limit = m[2];
    if (m && m[1] === 'UCI_Elo') elo = m[2];
    if (line.startsWith('go movetime')) asked.push(limit === 'true' ? Number(elo) : 'full');
  }
  return asked;
}

async function setElo(page, elo) {
  await page.evaluate((value) => {
    const range = document.getElementById('strength-value');
    range.value = String(value);
    range.dispatchEvent(new Event('input'));
  }, elo);
}

test('a whole game against the engine by clicks and drags, every engine move legal', async () => {
  const page = await openPage();
  await page.selectOption('#movetime', '100');
  await setElo(page, 1400);
  const next = random(25);
  const position = new Chess();  // the game as this test sees it
  let drags = 0;
  let engineMoves = 0;
  let takenBack = false;
  while (!position.isGameOver()) {
    assert.ok(position.history().length < 600, 'the game ends');
    assert.equal(await text(page, '#status'), 'Your move');
    assert.equal(await pageFen(page), position.fen());
    const moves = position.moves({ verbose: true });
    const move = moves[Math.floor(next() * moves.length)];
    const drag = position.history().length % 6 === 4;
    const answered = await page.evaluate(bestmoveCount);
    await playOnBoard(page, move, drag);
    if (drag) drags++;
    position.move(move);
    // The engine's answer, or the end of the game.
    await page.waitForFunction(
      (n) => {
        const status = document.getElementById('status');
        const count = window.brisel.log.filter((l) => l.startsWith('bestmove')).length;
        return status.dataset.over === 'true' || (status.textContent === 'Your move' && count > n);
      },
      answered,
      { timeout: Wait },
    );
    const log = await page.evaluate(() => window.brisel.log.filter((l) => l.startsWith('bestmove')));
    if (log.length > answered) {
      assert.equal(log.length, answered + 1, 'one bestmove for the one search');
      const best = log[log.length - 1].split(' ')[1];
      assert.doesNotThrow(() => position.move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] }),
                          `the engine's ${best} is legal in ${position.fen()}`);
      engineMoves++;
    }
    assert.equal(await pageFen(page), position.fen());
    if (engineMoves === 3 && !takenBack) {
      // Take back: the engine's answer and the move before it go.
      await page.click('#take-back');
      position.undo();
      position.undo();
      takenBack = true;
      assert.equal(await pageFen(page), position.fen());
    }
  }
  assert.equal(await page.getAttribute('#status', 'data-over'), 'true', 'the page says the game is over');
  assert.ok(drags > 0, 'some moves were dragged');
  assert.ok(engineMoves > 5, 'the engine played a game');
  // The engine played the whole game at the Elo set.
  const asked = strengthBeforeEachGo(await page.evaluate(() => window.brisel.sent));
  assert.ok(asked.length >= engineMoves);
  assert.deepEqual([...new Set(asked)], [1400]);

  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, 'page-after-a-game.png'), fullPage: true });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('as Black: the board turns, the engine opens, and a new game starts over', async () => {
  const page = await openPage();
  await page.selectOption('#movetime', '100');
  // The side at the bottom: White's when a1 is lower on the screen than h8.
  const atBottom = (side) => {
    const y = (square) => document.querySelector(`#board rect[data-square="${square}"]`).getBoundingClientRect().y;
    return y('a1') > y('h8') === (side === 'white');
  };
  assert.equal(await page.evaluate(atBottom, 'white'), true);
  await page.selectOption('#side', 'b');
  await page.waitForFunction(atBottom, 'black', { timeout: Wait });
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Your move', null, { timeout: Wait });
  const opened = new Chess(await pageFen(page));
  assert.equal(opened.turn(), 'b');
  assert.equal(await page.locator('#moves li').count(), 1);
  // Full strength: the limit is off for the engine's next moves.
  await page.check('#full-strength');
  assert.equal(await page.locator('#strength-value').isDisabled(), true);
  // Flip turns the board whatever side is played.
  await page.click('#flip');
  await page.waitForFunction(atBottom, 'white', { timeout: Wait });
  await page.click('#new-game');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Your move', null, { timeout: Wait });
  // One move, the engine's, from the start position, at full strength.
  assert.equal(await page.locator('#moves li').count(), 1);
  assert.match(await pageFen(page), / b KQkq \S+ \d+ 1$/);
  const asked = strengthBeforeEachGo(await page.evaluate(() => window.brisel.sent));
  assert.deepEqual(asked.slice(0, 1), [1675], 'the first move at the middle of the range');
  assert.equal(asked[asked.length - 1], 'full');

  // Taking the side the engine is thinking for ends its search (its
  // bestmove comes at once, long before its 10 s), and no move of its own
  // comes for that side.
  await page.selectOption('#side', 'w');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Your move', null, { timeout: Wait });
  await page.selectOption('#movetime', '10000');
  const answered = await page.evaluate(bestmoveCount);
  await page.selectOption('#side', 'b');
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Brisel is thinking'), null, { timeout: Wait });
  const fen = await pageFen(page);
  await page.selectOption('#side', 'w');
  await page.waitForFunction((n) => window.brisel.log.filter((l) => l.startsWith('bestmove')).length > n, answered, {
    timeout: 5000,
  });
  assert.equal(await pageFen(page), fen);
  assert.equal(await text(page, '#status'), 'Your move');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// In both builds: the one without threads takes stop from the page only
// because it yields to the browser during its search.
for (const served of ['isolated', 'plain']) {
  test(`the analysis shows lines that deepen, and stops on request (${served})`, async () => {
    const page = await openPage(servers[served]);
    // With threads where the page has them.
    const threads = await page.locator('#threads option').count();
    if (threads > 1) await page.selectOption('#threads', '2');
    await page.click('#mode-analyse');
    const depthOf = async () => Number(/depth (\d+)/.exec(await text(page, '#analysis-summary'))?.[1] || 0);
    await page.waitForFunction(() => document.querySelectorAll('#lines li').length === 3, null, { timeout: Wait });
    const first = await depthOf();
    await page.waitForFunction((d) => Number(/depth (\d+)/.exec(document.getElementById('analysis-summary').textContent)?.[1]) > d, first, { timeout: Wait });
    // Each line is a score, a depth and a variation from the start position.
    for (const line of await page.locator('#lines li').all()) {
      assert.match(await line.locator('.score').textContent(), /^([+-]?\d+\.\d\d|-?#\d+)[≤≥]?$/);
      assert.match(await line.locator('.depth').textContent(), /^d\d+$/);
      assert.match(await line.locator('.pv').textContent(), /^1\. \S+ \S+ 2\. /);
    }
    await page.click('#analyse-stop');
    await page.waitForFunction(() => document.getElementById('analyse-stop').disabled, null, { timeout: Wait });
    const stopped = await page.locator('#lines').textContent();
    const logLength = await page.evaluate(() => window.brisel.log.length);
    await page.waitForTimeout(500);
    assert.equal(await page.locator('#lines').textContent(), stopped, 'the lines stay as they were');
    const log = await page.evaluate(() => window.brisel.log);
    assert.equal(log.length, logLength, 'the engine is quiet');
    assert.match(log[log.length - 1], /^bestmove /);
    // Refusals: a value out of range, threads the memory does not allow.
    assert.deepEqual(log.filter((l) => /^info string (option |not enough memory)/.test(l)), [], 'no option refused');

    // A move on the board starts the analysis of the new position.
    await page.click('#analyse-start');
    await playOnBoard(page, { from: 'e2', to: 'e4' }, false);
    await page.waitForFunction(() => /^1\.\.\. /.test(document.querySelector('#lines .pv')?.textContent), null, {
      timeout: Wait,
    });
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}


test('FEN and PGN go in and come out as they were', async () => {
  const page = await openPage();
  await page.click('#mode-analyse');
  const fen = 'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 3 17';
  await page.fill('#fen', fen);
  await page.click('#load-fen');
  await page.fill('#fen', '');
  assert.equal(await pageFen(page), fen);
  assert.equal(await page.locator('#board [data-square="e8"][data-piece="bk"]').count(), 1);

  await page.fill('#fen', 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1');
  await page.click('#load-fen');
  assert.match(await text(page, '#message'), /^FEN refused/);
  assert.equal(await pageFen(page), fen, 'a refused FEN leaves the position');

  const pgn = [
    '[Event "Test"]',
    '[Site "?"]',
    '[Date "2024.01.01"]',
    '[Round "1"]',
    '[White "A"]',
    '[Black "B"]',
    '[Result "*"]',
    '',
    '1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be3 e5 7. Nb3 Be6 8. f3 Be7 9. Qd2 O-O 10. O-O-O *',
  ].join('\n');
  await page.fill('#pgn', pgn);
  await page.click('#load-pgn');
  await page.fill('#pgn', '');
  await page.click('#export-pgn');
  const exported = await page.inputValue('#pgn');
  const a = new Chess();
  a.loadPgn(pgn);
  const b = new Chess();
  b.loadPgn(exported);
  assert.deepEqual(b.history(), a.history());
  assert.equal(b.getHeaders().White, 'A');
  assert.equal(await pageFen(page), a.fen());
  assert.equal(await page.locator('#moves li').count(), 10);

  // A game from a set-up position keeps it in its PGN.
  await page.fill('#fen', '4k3/8/8/8/8/8/4P3/4K3 w - - 0 40');
  await page.click('#load-fen');
  await playOnBoard(page, { from: 'e2', to: 'e4' }, true);
  await page.click('#export-pgn');
  const fromFen = new Chess();
  fromFen.loadPgn(await page.inputValue('#pgn'));
  assert.equal(fromFen.history({ verbose: true })[0].before, '4k3/8/8/8/8/8/4P3/4K3 w - - 0 40');
  assert.deepEqual(fromFen.history(), ['e4']);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a clear message where WebAssembly is missing, the engine cannot load, or the page is a file', async () => {
  const without = await browser.newPage();
  await without.addInitScript(() => delete window.WebAssembly);
  await without.goto(servers.isolated.url);
  await without.waitForSelector('#message:not([hidden])', { timeout: Wait });
  assert.match(await text(without, '#message'), /cannot run WebAssembly/);
  await without.close();

  const broken = await browser.newPage();
  await broken.route('**/engine/*.wasm', (route) => route.abort());
  await broken.goto(servers.plain.url);
  await broken.waitForSelector('#message:not([hidden])', { timeout: Wait });
  assert.match(await text(broken, '#message'), /^The engine cannot run: /);
  assert.equal(await text(broken, '#engine-info'), 'no engine');
  await broken.close();

  // Opened as a file, the page runs no module and starts no worker.
  const file = await browser.newPage();
  await file.goto(pathToFileURL(path.join(site, 'index.html')).href);
  assert.match(await text(file, '#message'), /^Open this page from a web server/);
  await file.close();
});
