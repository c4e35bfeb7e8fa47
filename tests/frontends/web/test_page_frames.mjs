// The page draws on the browser's animation frames and keeps the game's pace. At a prompt where
// nothing blinks it asks the browser for nothing (no animation frame, timer or message) and
// writes nothing into the canvas; in play every write into the canvas falls in an animation
// frame, one at most in each; a key's effect at a prompt is in the next frame; and the gun,
// moving a column a tick, reaches each column at the pace the game's own time line gives
// (a headless run of the same keys), neither slowed by the waits nor hurried.
import { cellPixels, check, expectedScreen, openPage, run, waitForPicture } from './page.mjs';

// Before the page's own script: every animation frame numbered (all the callbacks of one frame
// and what they set going share its number, until the browser's next task), what the page
// asks of the browser counted, and each write into the game's canvas with its frame, its time
// and, once window.gunCell holds the gun's pixels, the column of row 23 that shows the gun.
function watchFrames() {
  window.frameNumber = 0;
  window.inFrame = null;
  window.asked = { frames: 0, timers: 0, messages: 0 };
  window.writes = [];
  window.gunCell = null;
  const post = MessagePort.prototype.postMessage;
  const frameOver = new MessageChannel();
  frameOver.port1.onmessage = () => { window.inFrame = null; };
  const askFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    ++window.asked.frames;
    return askFrame((time) => {
      if (window.inFrame === null) {
        window.inFrame = ++window.frameNumber;
        post.call(frameOver.port2, 0);
      }
      callback(time);
    });
  };
  const setTimer = window.setTimeout.bind(window);
  window.setTimeout = (...args) => {
    ++window.asked.timers;
    return setTimer(...args);
  };
  MessagePort.prototype.postMessage = function posted(...args) {
    ++window.asked.messages;
    return post.apply(this, args);
  };
  const gunColumn = (data) => {
    for (let col = 1; col <= 80; ++col) {
      let same = true;
      for (let y = 0; y < 16 && same; ++y) {
        const from = ((22 * 16 + y) * 720 + (col - 1) * 9) * 4;
        for (let i = 0; i < 36 && same; ++i) {
          same = data[from + i] === window.gunCell[y * 36 + i];
        }
      }
      if (same) {
        return col;
      }
    }
    return 0;
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function written(image, ...rest) {
    put.call(this, image, ...rest);
    if (this.canvas.id === 'canvas') {
      window.writes.push({ at: performance.now(), frame: window.inFrame,
                           gun: window.gunCell === null ? 0 : gunColumn(image.data) });
    }
  };
  window.addEventListener('keydown', () => { window.frameAtKey = window.frameNumber; }, true);
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const asked = (page) => page.evaluate(() => ({ ...window.asked, writes: window.writes.length }));

// The slope of the least-squares line through the points (x, y).
function slope(points) {
  const n = points.length;
  const mx = points.reduce((sum, [x]) => sum + x, 0) / n;
  const my = points.reduce((sum, [, y]) => sum + y, 0) / n;
  const sxy = points.reduce((sum, [x, y]) => sum + (x - mx) * (y - my), 0);
  const sxx = points.reduce((sum, [x]) => sum + (x - mx) ** 2, 0);
  return sxy / sxx;
}

await run('the page draws on animation frames and keeps the game\'s pace', async ({ browser, url }) => {
  const { page } = await openPage(browser, url, { beforeLoad: watchFrames });

  // The opening notice waits for a key and nothing on it blinks.
  await page.keyboard.press('Enter');
  const notice = expectedScreen([]).pictures;
  check(notice.every((picture) => picture.equals(notice[0])), 'the notice has a blink');
  await waitForPicture(page, notice);
  await pause(3000); // the opening sweep's sound comes to rest
  const before = await asked(page);
  await pause(2000);
  const after = await asked(page);
  const quiet = Object.keys(after).filter((what) => after[what] !== before[what]);
  check(quiet.length === 0, `waiting at the notice the page still asked for ${
    quiet.map((what) => `${after[what] - before[what]} ${what}`).join(', ')}`);

  // At the name prompt a letter shows in the first animation frame after its key.
  await page.keyboard.press('x');
  await page.keyboard.press('i');
  await waitForPicture(page, expectedScreen(['x', 'i']).pictures);
  await pause(300);
  const seen = await page.evaluate(() => window.writes.length);
  await page.keyboard.press('Z');
  await waitForPicture(page, expectedScreen(['x', 'i', 'text:Z']).pictures);
  const echo = await page.evaluate((seen) => ({ key: window.frameAtKey,
                                                write: window.writes[seen] }), seen);
  check(echo.write && echo.write.frame === echo.key + 1,
        `the letter went in at frame ${echo.write?.frame} after a key at frame ${echo.key}`);

  // In play, the gun moving right from column 40: Space and Right in one task, so the first
  // tick reads Right.
  const pausePicture = (await toLevelPauseFrom(page))[0];
  const gunCell = [...cellPixels(pausePicture, 23, 40)];
  await page.evaluate((cell) => {
    window.gunCell = Uint8Array.from(cell);
    window.writes = [];
    window.dispatchEvent(new KeyboardEvent('keydown', { key: ' ' }));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight' }));
  }, gunCell);
  await pause(2500);
  const writes = await page.evaluate(() => window.writes);
  const outside = writes.filter((w) => w.frame === null).length;
  check(outside === 0, `${outside} of ${writes.length} writes in play fell outside an animation frame`);
  const frames = new Set(writes.map((w) => w.frame));
  check(frames.size === writes.length,
        `${writes.length} writes in play went into ${frames.size} animation frames`);

  // Tick k moves the gun to column 40 + k; it reads its key at reads[k - 1] of the game's time
  // line. Each column the page showed, against the moment of its tick: a line of slope 1.
  const { reads } = expectedScreen(['--reads', 'x', 'i', 'text:Z', 'Enter', ' ', 'Right']);
  const points = [];
  for (let col = 41; col < 80 && col - 41 < reads.length; ++col) {
    const shown = writes.find((w) => w.gun === col);
    if (shown) {
      points.push([reads[col - 41], shown.at]);
    }
  }
  check(points.length >= 20, `the gun was seen in only ${points.length} columns`);
  const pace = slope(points);
  console.log(`the page's time against the game's over ${points.length} columns: slope ${
    pace.toFixed(4)}`);
  check(Math.abs(pace - 1) <= 0.02, `the page plays at ${pace.toFixed(3)} times the game's pace`);
});

// From the name prompt with Z typed: Enter to the level pause; answers its pictures.
async function toLevelPauseFrom(page) {
  await page.keyboard.press('Enter');
  const pictures = expectedScreen(['x', 'i', 'text:Z', 'Enter']).pictures;
  await waitForPicture(page, pictures);
  return pictures;
}
