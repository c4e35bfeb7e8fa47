// A sound context the browser closed (a lost device, a phone call) is made afresh: after
// "Play again" the next game's opening sweep sounds, and no tone throws. The mute button keeps
// the speed screen's buzz silent, and pressed again lets it sound. The test listens with
// analysers of its own on whatever each of the page's contexts sends to its speakers.
import { check, expectedScreen, openPage, run, until, waitForPicture } from './page.mjs';

function tapEveryOutput() {
  window.testTaps = [];
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      const analyser = this.context.createAnalyser();
      analyser.fftSize = 32768;
      window.testTaps.push({ context: this.context, analyser });
      connect.call(this, analyser);
    }
    return connect.call(this, target, ...rest);
  };
}

// Whether the newest context has sounded in the last 0.7 s.
const sounding = (page) => page.evaluate(() => {
  const { analyser } = window.testTaps[window.testTaps.length - 1];
  const samples = new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(samples);
  return samples.some((x) => Math.abs(x) > 1e-3);
});

await run('a closed sound context is made afresh for the next game', async ({ browser, url }) => {
  const { page } = await openPage(browser, url, { beforeLoad: tapEveryOutput });
  await page.keyboard.press('Enter');
  await until('the opening sweep', () => sounding(page));
  await page.evaluate(() => window.testTaps[0].context.close());
  await waitForPicture(page, expectedScreen([]).pictures);
  await page.keyboard.press('x');
  await page.keyboard.press('Escape'); // Esc at the speed screen ends the program
  await until('the closing screen', () => page.$eval('#closing', (p) => !p.hidden));
  await page.click('#again');
  await until('a second sound context', () => page.evaluate(() => window.testTaps.length === 2));
  await until('the next game to sound', () => sounding(page));
  check(await page.evaluate(() => window.testTaps[1].context.state) === 'running',
        'the new context does not run');

  await page.click('#mute');
  await waitForPicture(page, expectedScreen([]).pictures);
  await page.keyboard.press('x');
  await until('the sweep to leave the window', async () => !(await sounding(page)));
  await page.keyboard.press('j'); // no speed: a buzz
  const deadline = Date.now() + 1000;
  while (Date.now() < deadline) {
    check(!(await sounding(page)), 'the buzz sounded with the sound muted');
  }
  await page.click('#mute');
  await page.keyboard.press('j');
  await until('the buzz with the sound on again', () => sounding(page));
});
