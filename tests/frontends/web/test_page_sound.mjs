// A key the speed screen does not take buzzes: a 55 Hz square wave for 5 clock ticks, as loud
// as the settings' volume says, in per cent of full. The test listens on the page's audio
// output with an analyser it adds itself; the page has no hook.
import { check, expectedScreen, openPage, run, toSpeedScreen, until,
         waitForPicture } from './page.mjs';

// Taps whatever the page connects to its speakers, before the page's own script runs.
function tapTheOutput() {
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      const context = this.context;
      if (!window.zendrakTestTap) {
        const analyser = context.createAnalyser();
        analyser.fftSize = 32768; // about 0.7 s
        window.zendrakTestTap = { analyser, samples: new Float32Array(analyser.fftSize) };
      }
      connect.call(this, window.zendrakTestTap.analyser);
    }
    return connect.call(this, target, ...rest);
  };
}

// The last 0.7 s of output, once a sound in it has begun and has been over for 50 ms.
function lastSound(page) {
  return page.evaluate(() => {
    const { analyser, samples } = window.zendrakTestTap;
    analyser.getFloatTimeDomainData(samples);
    const rate = analyser.context.sampleRate;
    const loud = (x) => Math.abs(x) > 1e-4;
    let last = samples.length - 1;
    while (last >= 0 && !loud(samples[last])) {
      --last;
    }
    if (last < 0 || samples.length - 1 - last < 0.05 * rate) {
      return null;
    }
    let first = last;
    while (first > 1 && (loud(samples[first - 1]) || loud(samples[first - 2]))) {
      --first;
    }
    if (first <= 1) {
      return null; // begun before the window: not all of it is there
    }
    return { rate, samples: Array.from(samples.subarray(first, last + 1)) };
  });
}

// The buzz of a key the speed screen refuses, once every sound before it has left the window.
async function buzz(page) {
  await until('the sound before to leave the window', () => page.evaluate(() => {
    const { analyser, samples } = window.zendrakTestTap;
    analyser.getFloatTimeDomainData(samples);
    return samples.every((x) => x === 0);
  }));
  await page.keyboard.press('j');
  return until('the buzz to sound and end', () => lastSound(page));
}
const rms = (samples) => Math.sqrt(samples.reduce((sum, x) => sum + x * x, 0) / samples.length);

await run('the buzz on the speed screen is a 55 Hz square wave', async ({ browser, url }) => {
  const { page } = await openPage(browser, url, { beforeLoad: tapTheOutput });
  await toSpeedScreen(page);
  // The opening sweep's end out of the window first: then all that sounds is the buzz.
  const { rate, samples } = await buzz(page);

  const seconds = samples.length / rate;
  const ticks = seconds * 18.2;
  check(Math.abs(ticks - 5) < 0.2, `the buzz lasted ${ticks.toFixed(2)} ticks`);
  let crossings = 0;
  for (let i = 1; i < samples.length; ++i) {
    if ((samples[i - 1] < 0) !== (samples[i] < 0)) {
      ++crossings;
    }
  }
  const hz = crossings / 2 / seconds;
  check(Math.abs(hz - 55) < 1.5, `the buzz is ${hz.toFixed(1)} Hz`);
  // A square wave stays near its peak; a sine would be there less than half the time.
  const peak = Math.max(...samples.map(Math.abs));
  const high = samples.filter((x) => Math.abs(x) > 0.7 * peak).length / samples.length;
  check(high > 0.85, `only ${(high * 100).toFixed(0)} % of the buzz is near its peak`);

  // The settings panel's volume, in per cent of full: what is played is that much of the buzz
  // at 100, sample for sample.
  const full = rms(samples);
  for (const percent of [40, 5]) {
    await page.click('#settings-open');
    await page.$eval('#settings-form input[name=volume]', (range, value) => {
      range.value = String(value);
      range.dispatchEvent(new Event('change', { bubbles: true }));
    }, percent);
    await page.click('#settings-close');
    const played = rms((await buzz(page)).samples) / full;
    check(Math.abs(played - percent / 100) < 0.01,
          `at volume ${percent} the buzz is ${(played * 100).toFixed(1)} % of full`);
  }
});
