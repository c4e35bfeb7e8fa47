// The page's figures: the sizes of its files, the time from load to the start screen and from
// the start key to the first frame (online, and offline from the service worker's copy), the
// CPU it takes at a prompt and in play, the time from a key to the canvas showing its effect,
// and on a phone's screen from a tap to it. It prints them; it asserts nothing.
//
//   node bench/measure_page.mjs build-web/page build/tests/frontends/web/web_expected_screen
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { expectedScreen, launch, openPage, serve, skipUnless, until,
         waitForPicture } from '../tests/frontends/web/page.mjs';

const pageDir = process.argv[2];
skipUnless(pageDir);

console.log('file                   bytes   gzipped');
let total = 0;
let totalGzipped = 0;
for (const name of readdirSync(pageDir).sort()) {
  const bytes = readFileSync(join(pageDir, name));
  const gzipped = gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  totalGzipped += gzipped;
  console.log(`${name.padEnd(21)} ${String(bytes.length).padStart(7)} ${String(gzipped).padStart(9)}`);
}
console.log(`${'all of the page'.padEnd(21)} ${String(total).padStart(7)} ${
  String(totalGzipped).padStart(9)}`);

// CPU seconds of a process and all its descendants, from /proc.
function cpuSeconds(root) {
  const ticks = 100; // USER_HZ
  const children = new Map();
  const times = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
      times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch {
      // the process ended meanwhile
    }
  }
  let total = 0;
  const todo = [root];
  while (todo.length > 0) {
    const pid = todo.pop();
    total += times.get(pid) ?? 0;
    todo.push(...(children.get(pid) ?? []));
  }
  return total;
}

async function cpuOver(browser, page, seconds) {
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const task = async () => (await client.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const main0 = await task();
  const all0 = cpuSeconds(browser.process().pid);
  const t0 = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const wall = (Date.now() - t0) / 1000;
  const main = (await task() - main0) / wall * 100;
  const all = (cpuSeconds(browser.process().pid) - all0) / wall * 100;
  return `page's main thread ${main.toFixed(1)} %, all of Chromium ${all.toFixed(1)} % of a core`;
}

const { server, url } = await serve(pageDir);
const browser = await launch();
try {
  const { page } = await openPage(browser, url);
  const ready = await page.evaluate(() => performance.getEntriesByName('zendrak-ready')[0].startTime);
  console.log(`load to start screen (page ready): ${ready.toFixed(0)} ms`);
  await page.evaluate(() => {
    window.addEventListener('keydown', (e) => { window.keyAt = e.timeStamp; }, true);
    const draw = ZendrakPage.draw;
    window.draws = [];
    ZendrakPage.draw = (memory, x, y, w, h) => {
      draw(memory, x, y, w, h);
      window.draws.push({ at: performance.now(), y, h });
    };
  });
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen([]).pictures);
  const first = await page.evaluate(() =>
    performance.getEntriesByName('zendrak-first-frame')[0].startTime - window.keyAt);
  console.log(`start key to first frame: ${first.toFixed(1)} ms`);
  await new Promise((resolve) => setTimeout(resolve, 3000)); // the sound comes to rest
  console.log(`at the opening notice: ${await cpuOver(browser, page, 10)}`);
  await page.keyboard.press('x');
  await page.keyboard.press('i');
  await waitForPicture(page, expectedScreen(['x', 'i']).pictures);
  // Keys echoed at the name prompt: key to the canvas changed.
  const echoes = [];
  for (const letter of 'Zendrak') {
    const seen = await page.evaluate(() => window.draws.length);
    await page.keyboard.press(letter);
    echoes.push(await page.waitForFunction((n) => window.draws.length > n &&
      window.draws[window.draws.length - 1].at - window.keyAt, {}, seen)
      .then((handle) => handle.jsonValue()));
  }
  echoes.sort((a, b) => a - b);
  console.log(`key to changed canvas, name prompt: median ${
    echoes[echoes.length >> 1].toFixed(1)} ms, worst ${echoes[echoes.length - 1].toFixed(1)} ms`);
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen(['x', 'i', 'text:Zendrak', 'Enter']).pictures);
  await new Promise((resolve) => setTimeout(resolve, 3000)); // the sound comes to rest
  console.log(`at the level pause: ${await cpuOver(browser, page, 10)}`);
  await page.evaluate(() => {
    const sleep = ZendrakPage.sleep;
    window.sleeps = [];
    ZendrakPage.sleep = async (ms) => {
      const from = performance.now();
      await sleep(ms);
      window.sleeps.push([ms, performance.now() - from]);
    };
  });
  await page.keyboard.press('Space');
  // In play at speed I: an arrow to the gun row's change.
  const moves = [];
  for (const key of ['ArrowRight', 'ArrowLeft', 'ArrowRight', 'ArrowLeft', 'ArrowRight', 'ArrowLeft']) {
    await new Promise((resolve) => setTimeout(resolve, 150));
    const seen = await page.evaluate(() => window.draws.length);
    await page.keyboard.press(key);
    moves.push(await page.waitForFunction((n) => {
      const later = window.draws.slice(n).find((d) => d.at > window.keyAt &&
        d.y <= 22 * 16 && d.y + d.h > 22 * 16);
      return later ? later.at - window.keyAt : false;
    }, {}, seen).then((handle) => handle.jsonValue()));
  }
  moves.sort((a, b) => a - b);
  console.log(`key to changed canvas, arrow in play: median ${
    moves[moves.length >> 1].toFixed(1)} ms, worst ${moves[moves.length - 1].toFixed(1)} ms`);
  console.log(`in play at speed I: ${await cpuOver(browser, page, 2)}`);
  const paced = await page.evaluate(() => {
    const long = window.sleeps.filter(([ms]) => ms >= 1);
    const mean = (i) => long.reduce((sum, s) => sum + s[i], 0) / long.length;
    return [long.length, mean(0), mean(1)];
  });
  console.log(`pacing waits in play: ${paced[0]} of them, asked ${paced[1].toFixed(2)} ms, ` +
              `took ${paced[2].toFixed(2)} ms on average`);

  await loadTimes(browser, pageDir);
  await taps(browser, url);
} finally {
  await browser.close();
  server.close();
}

// Load to the start screen and the start key to the first frame, online and then offline
// from the service worker's copy (a server of its own, stopped, and the network cut).
async function loadTimes(browser, pageDir) {
  const own = await serve(pageDir);
  const { page } = await openPage(browser, own.url);
  const firstFrame = async (how) => {
    const ready = await page.evaluate(() =>
      performance.getEntriesByName('zendrak-ready')[0].startTime);
    await page.evaluate(() => {
      window.addEventListener('keydown', (e) => { window.keyAt = e.timeStamp; }, true);
    });
    await page.keyboard.press('Enter');
    await waitForPicture(page, expectedScreen([]).pictures);
    const first = await page.evaluate(() =>
      performance.getEntriesByName('zendrak-first-frame')[0].startTime);
    console.log(`${how}: load to start screen ${ready.toFixed(0)} ms, load to first frame ${
      first.toFixed(0)} ms (start key to first frame ${
      (first - (await page.evaluate(() => window.keyAt))).toFixed(1)} ms)`);
  };
  await until('the service worker', () =>
    page.evaluate(() => navigator.serviceWorker.controller !== null));
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => 'ready' in document.getElementById('start-text').dataset);
  await firstFrame('online, through the service worker');
  own.server.closeAllConnections();
  await new Promise((resolve) => own.server.close(resolve));
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => 'ready' in document.getElementById('start-text').dataset);
  await firstFrame('offline, from the service worker');
}

// On a phone's screen (390 x 844 at 3 device pixels, touch): a tap on a button to the canvas
// showing its effect, at the level pause (Play: its prompt goes) and in play (Left, Right).
async function taps(browser, url) {
  const { page } = await openPage(browser, url, {
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
  await page.evaluate(() => {
    window.addEventListener('pointerdown', (e) => { window.tapAt = e.timeStamp; }, true);
    const draw = ZendrakPage.draw;
    window.draws = [];
    ZendrakPage.draw = (memory, x, y, w, h) => {
      draw(memory, x, y, w, h);
      window.draws.push({ at: performance.now(), y, h });
    };
  });
  const tapToDraw = async (selector, row) => {
    const seen = await page.evaluate(() => window.draws.length);
    await page.tap(selector);
    return page.waitForFunction((n, row) => {
      const later = window.draws.slice(n).find((d) => d.at > window.tapAt &&
        (row === 0 || (d.y <= (row - 1) * 16 && d.y + d.h > (row - 1) * 16)));
      return later ? later.at - window.tapAt : false;
    }, {}, seen, row).then((handle) => handle.jsonValue());
  };
  await page.tap('#start');
  await waitForPicture(page, expectedScreen([]).pictures);
  await page.tap('#canvas');
  await waitForPicture(page, expectedScreen(['x']).pictures);
  await page.tap('#actions [data-prompt="2"] [data-key="i"]');
  await waitForPicture(page, expectedScreen(['x', 'i']).pictures);
  await page.tap('#line button[type="submit"]');
  await waitForPicture(page, expectedScreen(['x', 'i', 'Enter']).pictures);
  await new Promise((resolve) => setTimeout(resolve, 500));
  const play = await tapToDraw('#actions [data-prompt="5"] [data-code="Space"]', 3);
  console.log(`phone, tap to changed canvas, Play at the level pause: ${play.toFixed(1)} ms`);
  await until('the moves', () => page.$eval('#moves', (m) => !m.hidden));
  const moves = [];
  for (const key of ['ArrowRight', 'ArrowLeft', 'ArrowRight', 'ArrowLeft', 'ArrowRight', 'ArrowLeft']) {
    await new Promise((resolve) => setTimeout(resolve, 150));
    moves.push(await tapToDraw(`#moves [data-key="${key}"]`, 23));
  }
  moves.sort((a, b) => a - b);
  console.log(`phone, tap to changed canvas, Left or Right in play: median ${
    moves[moves.length >> 1].toFixed(1)} ms, worst ${moves[moves.length - 1].toFixed(1)} ms`);
}
