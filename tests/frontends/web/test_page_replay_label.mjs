// A replay or the demo does not look like play: a line over the picture says the demo plays,
// or that a replay plays and the player's keys other than Esc are ignored, and then when the
// player's keys take over; a game of the player's own has no such line.
import { deflateRawSync } from 'node:zlib';
import { check, expectedScreen, openPage, run, until, waitForPicture } from './page.mjs';

const label = (page) => page.$eval('#replay-label',
                                   (line) => (line.hidden ? '' : line.textContent));
const nextTo = (page) => page.evaluate(() => {
  const line = document.getElementById('replay-label').getBoundingClientRect();
  const picture = document.getElementById('canvas').getBoundingClientRect();
  return line.height > 0 && line.top >= 0 && line.bottom <= picture.top + 0.5 &&
         picture.top - line.bottom < 24;
});

await run('the replay and demo label', async ({ browser, url }) => {
  // The demo behind the start screen.
  let { page } = await openPage(browser, url);
  await until('the demo label', async () => (await label(page)).startsWith('Demo'), 20000);
  check(await nextTo(page), 'the label is not over the picture');
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen([]).pictures);
  check(await label(page) === '', `a game of the player's own is labelled ${await label(page)}`);
  await page.close();

  // A link's replay: the notice, speed I, "Ann", Enter; its keys run out at the level pause.
  const packed = deflateRawSync(Buffer.from('zendrak replay 1\n32 105\n65 110 110 13\n'))
    .toString('base64url');
  ({ page } = await openPage(browser, `${url}#replay=${packed}`));
  await page.keyboard.press('Enter');
  await waitForPicture(page, expectedScreen([]).pictures);
  const during = await label(page);
  check(during === 'Replay: keys other than Esc are ignored', `while it plays: ${during}`);
  check(await nextTo(page), 'the label is not over the picture');
  await waitForPicture(page, expectedScreen(['x', 'i', 'text:Ann', 'Enter']).pictures, 20000);
  await until('the label to say the player has the keys',
              async () => (await label(page)).includes('your keys play'));
  await page.keyboard.press('Escape');
  await until('the closing screen', () => page.$eval('#closing', (panel) => !panel.hidden));
  check(await label(page) === '', `on the closing screen: ${await label(page)}`);
  await page.close();

  // On a phone on its side, where the picture has the whole height, the label still shows.
  ({ page } = await openPage(browser, `${url}#replay=${packed}`, { viewport: {
    width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true } }));
  await page.tap('#start');
  await waitForPicture(page, expectedScreen([]).pictures);
  check(await label(page) !== '' && await nextTo(page), 'on its side: no label over the picture');
  await page.close();
});
