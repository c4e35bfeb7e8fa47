// A hidden page stops the game's time: while another tab is in front nothing moves (the
// picture when the page comes back is the one it left), and afterwards the game goes on at its
// pace, with no burst of ticks to catch up.
import { canvasPixels, check, openPage, run, toLevelPause, until } from './page.mjs';

const hiddenSeconds = 20;

// Before the page's own script: the picture as the page is hidden and as it is shown again,
// taken in the visibility event itself, before the game can take a step; and a count of the
// pictures the game hands the page.
function watchVisibility() {
  window.pictureAt = {};
  document.addEventListener('visibilitychange', () => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    window.pictureAt[document.visibilityState] = Array.from(data.filter((_, i) => i % 4 !== 3));
  });
  window.draws = 0;
  window.addEventListener('DOMContentLoaded', () => {
    const draw = ZendrakPage.draw;
    ZendrakPage.draw = (...args) => {
      ++window.draws;
      draw(...args);
    };
  });
}

async function drawsOver(page, ms) {
  const before = await page.evaluate(() => window.draws);
  await new Promise((resolve) => setTimeout(resolve, ms));
  return (await page.evaluate(() => window.draws)) - before;
}

await run(`a hidden page stops the game for ${hiddenSeconds} s`, async ({ browser, url }) => {
  const { page, context } = await openPage(browser, url, { beforeLoad: watchVisibility });
  await toLevelPause(page);
  await page.keyboard.press('Space');
  // Play goes on: missiles fall.
  const playing = await canvasPixels(page);
  await until('the play to go on', async () => !(await canvasPixels(page)).equals(playing));
  const pace = await drawsOver(page, 1000);

  const other = await context.newPage();
  await other.bringToFront();
  check(await page.evaluate(() => document.hidden), 'the page is not hidden');
  await new Promise((resolve) => setTimeout(resolve, hiddenSeconds * 1000));
  await page.bringToFront();
  await until('the page to be shown', () => page.evaluate(() => 'visible' in window.pictureAt));
  const same = await page.evaluate(() => {
    const { hidden, visible } = window.pictureAt;
    return hidden.length > 0 && hidden.every((x, i) => x === visible[i]);
  });
  check(same, 'the picture changed while the page was hidden');

  const after = await drawsOver(page, 1000);
  check(after > 0, 'the game did not go on');
  check(after <= 2 * pace + 5, `${after} pictures in the second after, ${pace} in one before`);
  await other.close();
});
