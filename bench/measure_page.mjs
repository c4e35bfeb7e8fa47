// The page's figures: the sizes of its files, the time from load to the start screen and from
// the start key to the first frame (online, and offline from the service worker's copy), the
// CPU it takes at a prompt and in play (the page's main thread, its renderer process, the GPU
// process, all of Chromium) with what the page does a second (animation frames, canvas writes,
// timers, messages, the game's wake-ups), the time from a key to the canvas showing its effect,
// and on a phone's screen from a tap to it. Beside them, headless Chromium's own floor: an idle
// page with a canvas, an empty animation frame loop, a canvas written at every frame. It prints
// them; it asserts nothing.
//
//   node bench/measure_page.mjs build-web/page build/tests/frontends/web/web_expected_screen
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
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

// CPU seconds of Chromium's processes by their kind (browser, renderer, gpu-process, utility),
// from /proc: the browser's process and all its descendants.
function cpuByKind(root) {
  const ticks = 100; // USER_HZ
  const children = new Map();
  const processes = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      const parent = Number(fields[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
      processes.set(Number(entry), {
        kind: (command.match(/--type=([a-z-]+)/) ?? [null, 'browser'])[1],
        seconds: (Number(fields[11]) + Number(fields[12])) / ticks });
    } catch {
      // the process ended meanwhile
    }
  }
  const found = new Map();
  const todo = [root];
  while (todo.length > 0) {
    const pid = todo.pop();
    if (processes.has(pid)) {
      found.set(pid, processes.get(pid));
    }
    todo.push(...(children.get(pid) ?? []));
  }
  return found;
}

// Before the page's own script: counts of what the page asks of the browser (animation
// frames, timers, messages), of its writes into the game's canvas, and the times at which a
// write changed the gun's row (row 23) or any pixel.
function countCalls() {
  window.calls = { frames: 0, timers: 0, messages: 0, writes: 0, wakes: 0 };
  window.changes = { any: [], gunRow: [] };
  const post = MessagePort.prototype.postMessage;
  const askFrame = window.requestAnimationFrame.bind(window);
  const count = (target, name, what) => {
    const original = target[name];
    target[name] = function counted(...args) {
      ++window.calls[what];
      return original.apply(this, args);
    };
  };
  count(window, 'requestAnimationFrame', 'frames');
  // While window.watchFrames is on, a frame loop of the bench's own: each change gets the
  // moment of the animation frame that shows it (the one it was written in, or else the next).
  window.frames = [];
  let inFrame = false;
  const frameOver = new MessageChannel();
  frameOver.port1.onmessage = () => { inFrame = false; };
  const watch = () => askFrame((time) => {
    if (!inFrame) {
      inFrame = true;
      post.call(frameOver.port2, 0);
      const at = performance.now();
      for (const kind of ['any', 'gunRow']) {
        for (const change of window.changes[kind]) {
          change.shown ??= at;
        }
      }
    }
    if (window.watchFrames) {
      watch();
    }
  });
  window.startWatch = () => { window.watchFrames = true; watch(); };
  count(window, 'setTimeout', 'timers');
  count(MessagePort.prototype, 'postMessage', 'messages');
  const rowBytes = 720 * 16 * 4;
  const gunRowAt = 22 * 16 * 720 * 4;
  let gunRow = null;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function written(image, ...rest) {
    put.call(this, image, ...rest);
    if (this.canvas.id !== 'canvas') {
      return;
    }
    ++window.calls.writes;
    const at = performance.now();
    const shown = inFrame ? at : undefined;
    window.changes.any.push({ at, shown });
    const row = image.data.subarray(gunRowAt, gunRowAt + rowBytes);
    if (gunRow === null || row.some((v, i) => v !== gunRow[i])) {
      window.changes.gunRow.push({ at, shown });
      gunRow = row.slice();
    }
  };
  window.addEventListener('keydown', (e) => { window.keyAt = e.timeStamp; }, true);
  window.addEventListener('pointerdown', (e) => { window.keyAt = e.timeStamp; }, true);
}

// After the page's script: the game's wake-ups (its waits that gave the browser its turn), and
// the prompts it shows from now on (0: play).
function countWakes(page) {
  return page.evaluate(() => {
    window.prompts = [];
    const prompt = ZendrakPage.prompt;
    ZendrakPage.prompt = (which) => {
      window.prompts.push(which);
      prompt(which);
    };
    for (const name of ['sleep', 'waitForKey']) {
      const wait = ZendrakPage[name];
      ZendrakPage[name] = (...args) => {
        ++window.calls.wakes;
        return wait(...args);
      };
    }
  });
}

const percent = (seconds, wall) => `${(seconds / wall * 100).toFixed(1)} %`;

// What the page costs over some seconds: CPU (the page's main thread by the browser's own
// count, then each kind of Chromium's processes) and what it did a second.
async function costOver(browser, page, seconds) {
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const task = async () => (await client.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const calls = () => page.evaluate(() => ({ ...window.calls }));
  const main0 = await task();
  const calls0 = await calls();
  const cpu0 = cpuByKind(browser.process().pid);
  const t0 = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const wall = (Date.now() - t0) / 1000;
  const cpu1 = cpuByKind(browser.process().pid);
  const calls1 = await calls();
  const main = await task() - main0;
  await client.detach();
  const kinds = new Map();
  let all = 0;
  for (const [pid, { kind, seconds: s }] of cpu1) {
    const used = s - (cpu0.get(pid)?.seconds ?? 0);
    kinds.set(kind, (kinds.get(kind) ?? 0) + used);
    all += used;
  }
  const rate = (what) => ((calls1[what] - calls0[what]) / wall).toFixed(1);
  const others = [...kinds].filter(([kind]) => kind !== 'renderer' && kind !== 'gpu-process')
    .reduce((sum, [, used]) => sum + used, 0);
  return `page's main thread ${percent(main, wall)}, renderer ${
    percent(kinds.get('renderer') ?? 0, wall)}, GPU process ${
    percent(kinds.get('gpu-process') ?? 0, wall)}, the rest ${percent(others, wall)}, all of Chromium ${
    percent(all, wall)} of a core;` +
    ` a second: ${rate('frames')} animation frames asked, ${rate('writes')} canvas writes, ${
      rate('timers')} timers, ${rate('messages')} messages, ${rate('wakes')} wake-ups of the game`;
}

// Waits for the first change after the last key (or tap) of the given kind; answers its delay.
function changeAfterKey(page, kind, seen) {
  return page.waitForFunction((kind, seen) => {
    const later = window.changes[kind].slice(seen).find((c) => c.at > window.keyAt &&
      (!window.watchFrames || c.shown !== undefined));
    return later === undefined ? false
      : [later.at - window.keyAt, (later.shown ?? later.at) - window.keyAt];
  }, { timeout: 10000, polling: 20 }, kind, seen).then((handle) => handle.jsonValue(),
    async () => {
      const state = await page.evaluate((kind) => JSON.stringify({ key: window.keyAt,
        changes: window.changes[kind].slice(-3).map((c) => c.at), prompts: window.prompts, calls: window.calls }), kind);
      throw new Error(`no ${kind} change within 10 s of the key: ${state}`);
    });
}
// Whether the game plays (its last prompt is play's), and back to play after a hit.
const inPlay = (page) => page.evaluate(() => window.prompts.at(-1) === 0);
async function backToPlay(page, pressC) {
  if (!(await inPlay(page))) {
    await pressC();
    await until('play again after a hit', () => inPlay(page));
  }
}
// Whether the game stayed in play since it had shown `seen` prompts (no hit came between).
const promptsSeen = (page) => page.evaluate(() => window.prompts.length);
const playedSince = (page, seen) =>
  page.evaluate((seen) => window.prompts.slice(seen).every((p) => p === 0), seen);
const changesSeen = (page, kind) => page.evaluate((kind) => window.changes[kind].length, kind);

// Of [to the write, to the frame that shows it] pairs: their medians and worst.
function medianAndWorst(pairs) {
  const figure = (i) => {
    const sorted = pairs.map((pair) => pair[i]).sort((a, b) => a - b);
    return `median ${sorted[sorted.length >> 1].toFixed(1)} ms, worst ${
      sorted[sorted.length - 1].toFixed(1)} ms`;
  };
  return `${figure(0)}; to the frame that shows it ${figure(1)}; over ${pairs.length}`;
}

const { server, url } = await serve(pageDir);
const browser = await launch();
try {
  await floor(browser);
  const { page } = await openPage(browser, url, { beforeLoad: countCalls });
  await countWakes(page);
  const ready = await page.evaluate(() => performance.getEntriesByName('zendrak-ready')[0].startTime);
  console.log(`load to start screen (page ready): ${ready.toFixed(0)} ms`);
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen([]).pictures);
  const first = await page.evaluate(() =>
    performance.getEntriesByName('zendrak-first-frame')[0].startTime - window.keyAt);
  console.log(`start key to first frame: ${first.toFixed(1)} ms`);
  await new Promise((resolve) => setTimeout(resolve, 3000)); // the sound comes to rest
  console.log(`at the opening notice: ${await costOver(browser, page, 10)}`);
  await page.keyboard.press('x');
  await page.keyboard.press('i');
  await waitForPicture(page, expectedScreen(['x', 'i']).pictures);
  // Keys echoed at the name prompt: key to the canvas changed.
  await page.evaluate(() => window.startWatch());
  const echoes = [];
  for (const letter of 'Zendrak') {
    const seen = await changesSeen(page, 'any');
    await page.keyboard.press(letter);
    echoes.push(await changeAfterKey(page, 'any', seen));
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  console.log(`key to changed canvas, name prompt: ${medianAndWorst(echoes)}`);
  await page.evaluate(() => { window.watchFrames = false; });
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen(['x', 'i', 'text:Zendrak', 'Enter']).pictures);
  await new Promise((resolve) => setTimeout(resolve, 3000)); // the sound comes to rest
  console.log(`at the level pause: ${await costOver(browser, page, 10)}`);
  await page.keyboard.press('Space');
  // In play at speed I: an arrow to the gun row's change, each from a standing gun (Down stops
  // it), right and left in turn, at every phase of a tick. A hit gun is continued with C.
  await page.evaluate(() => window.startWatch());
  const moves = [];
  for (let i = 0; i < 24; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 150 + 7 * i));
    await backToPlay(page, () => page.keyboard.press('c'));
    const seen = await changesSeen(page, 'gunRow');
    const prompted = await promptsSeen(page);
    await page.keyboard.press(i % 2 === 0 ? 'ArrowRight' : 'ArrowLeft');
    const took = await changeAfterKey(page, 'gunRow', seen);
    if (await playedSince(page, prompted)) {
      moves.push(took);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
    await page.keyboard.press('ArrowDown');
  }
  console.log(`key to changed canvas, arrow in play: ${medianAndWorst(moves)}`);
  await page.evaluate(() => { window.watchFrames = false; });
  // Five seconds of play with the gun standing, tried again when a hit cut one short.
  for (let round = 1; ; ++round) {
    await backToPlay(page, () => page.keyboard.press('c'));
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.evaluate(() => { window.prompts = []; });
    const cost = await costOver(browser, page, 5);
    const left = await page.evaluate(() => window.prompts.filter((p) => p !== 0));
    if (left.length === 0 || round === 3) {
      console.log(`in play at speed I: ${cost}${left.length > 0
        ? ' (the gun was hit meanwhile: not all play)' : ''}`);
      break;
    }
  }
  await page.close();

  await loadTimes(browser, pageDir);
  try {
    await taps(browser, url);
  } catch (error) {
    console.log(`phone: the taps could not be measured (${error.message.split('\n')[0]})`);
  }
} finally {
  await browser.close();
  server.close();
}

// Headless Chromium's own floor, on a page of nothing but a canvas of the game's size: idle,
// with an empty animation frame loop, and with a band of 32 rows written at every frame.
async function floor(browser) {
  const dir = mkdtempSync(join(tmpdir(), 'zendrak-floor-'));
  writeFileSync(join(dir, 'index.html'), `<!doctype html>
<body style="margin:0;background:#111"><canvas id="canvas" width="720" height="400"></canvas>
<script>
const context = document.getElementById('canvas').getContext('2d', { alpha: false });
const image = new ImageData(720, 400);
let n = 0;
function frame() {
  if (location.hash === '#write') {
    n = (n + 1) % 12;
    image.data.fill(n * 20, n * 32 * 720 * 4, (n + 1) * 32 * 720 * 4);
    context.putImageData(image, 0, 0, 0, n * 32, 720, 32);
  }
  requestAnimationFrame(frame);
}
if (location.hash !== '#idle') requestAnimationFrame(frame);
</script></body>`);
  const own = await serve(dir);
  try {
    for (const [what, hash] of [['an idle page with a canvas', 'idle'],
                                ['an empty animation frame loop', 'loop'],
                                ['a canvas band written every frame', 'write']]) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.evaluateOnNewDocument(countCalls);
      await page.goto(`${own.url}#${hash}`, { waitUntil: 'load' });
      await new Promise((resolve) => setTimeout(resolve, 1000));
      console.log(`floor, ${what}: ${await costOver(browser, page, 5)}`);
      await context.close();
    }
  } finally {
    own.server.close();
    rmSync(dir, { recursive: true, force: true });
  }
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
  await page.close();
}

// On a phone's screen (390 x 844 at 3 device pixels, touch): a tap on a button to the canvas
// showing its effect, at the level pause (Play: its prompt goes) and in play (Left, Right).
// Each tap waits for its button to show, and each step for the picture it leads to.
async function taps(browser, url) {
  const { page } = await openPage(browser, url, {
    beforeLoad: countCalls,
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
  const tap = async (selector) => {
    await page.waitForSelector(selector, { visible: true, timeout: 10000 });
    await page.tap(selector);
  };
  const tapToChange = async (selector, kind) => {
    await page.waitForSelector(selector, { visible: true, timeout: 10000 });
    const seen = await changesSeen(page, kind);
    await page.tap(selector);
    return changeAfterKey(page, kind, seen);
  };
  await tap('#start');
  await waitForPicture(page, expectedScreen([]).pictures);
  await countWakes(page);
  // The picture itself is the opening notice's key, once the game waits there.
  await page.waitForSelector('#actions [data-button="touch-any-key"]', { visible: true, timeout: 10000 });
  await page.tap('#canvas');
  await waitForPicture(page, expectedScreen(['x']).pictures);
  await tap('#actions [data-button="touch-speed-i"]');
  await waitForPicture(page, expectedScreen(['x', 'i']).pictures);
  await tap('#line [data-button="touch-enter"]');
  await waitForPicture(page, expectedScreen(['x', 'i', 'Enter']).pictures);
  await new Promise((resolve) => setTimeout(resolve, 500));
  await page.evaluate(() => window.startWatch());
  const play = await tapToChange('#actions [data-button="touch-play"]', 'any');
  console.log(`phone, tap to changed canvas, Play at the level pause: ${play[0].toFixed(1)} ms; ` +
              `to the frame that shows it ${play[1].toFixed(1)} ms`);
  const moves = [];
  for (let i = 0; i < 12; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 150 + 7 * i));
    // The hit's message wants C: its button.
    await backToPlay(page, async () => {
      const cButton = '#actions [data-button="touch-continue"]';
      await until('the C button after a hit', () =>
        page.$eval(cButton, (b) => !b.hidden && !b.closest('.keyset').hidden));
      await page.tap(cButton);
    });
    const prompted = await promptsSeen(page);
    const took = await tapToChange(
      `#moves [data-button="${i % 2 === 0 ? 'touch-right' : 'touch-left'}"]`, 'gunRow');
    if (await playedSince(page, prompted)) {
      moves.push(took);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
    if (await inPlay(page)) {
      await tap('#moves [data-button="touch-stop"]');
    }
  }
  console.log(`phone, tap to changed canvas, Left or Right in play: ${medianAndWorst(moves)}`);
  await page.close();
}
