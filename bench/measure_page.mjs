// The page's figures: the sizes of its files, the time from load to the start screen and from
// the start key to the first frame, the CPU it takes at a prompt and in play, and the time
// from a key to the canvas showing its effect. It prints them; it asserts nothing.
//
//   node bench/measure_page.mjs build-web/page build/tests/frontends/web/web_expected_screen
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { expectedScreen, launch, openPage, serve, skipUnless, waitForPicture } from '../tests/frontends/web/page.mjs';

const pageDir = process.argv[2];
skipUnless(pageDir);

console.log('file            bytes   gzipped');
for (const name of ['zendrak.wasm', 'zendrak.js', 'page.js', 'index.html']) {
  const bytes = readFileSync(join(pageDir, name));
  console.log(`${name.padEnd(14)} ${String(bytes.length).padStart(7)} ${
    String(gzipSync(bytes, { level: 9 }).length).padStart(9)}`);
}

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
} finally {
  await browser.close();
  server.close();
}
