// The game's time: the page's less the time it was hidden. A hidden page (another tab, the
// phone locked) stops the game as Ctrl+Z does in the terminal, and when it is shown again the
// game goes on from where it was, with no burst of ticks to catch up.
let hiddenSince = document.hidden ? performance.now() : -1; // ms, -1: shown
let hiddenFor = 0; // ms the page was hidden before hiddenSince

// The game's time, ms.
export function now() {
  const t = performance.now();
  return t - hiddenFor - (hiddenSince >= 0 ? t - hiddenSince : 0);
}

export const isHidden = () => hiddenSince >= 0;

// Calls resolve now, or once the page is shown again if it is hidden: what the game waits for,
// ended while the page was hidden, ends when it comes back.
const heldTillShown = [];
export function whenShown(resolve) {
  if (hiddenSince >= 0) {
    heldTillShown.push(resolve);
  } else {
    resolve();
  }
}

// The settings' pause-on-focus-loss: the game stands still as well while the page has lost
// the focus (another window in front), as while it is hidden.
let pauseOnBlur = false;
let blurred = false; // from the window's blur to its focus
export function setPauseOnBlur(on) {
  pauseOnBlur = on;
  update();
}

function update() {
  const stopped = document.hidden || (pauseOnBlur && blurred);
  if (stopped && hiddenSince < 0) {
    hiddenSince = performance.now();
  } else if (!stopped && hiddenSince >= 0) {
    hiddenFor += performance.now() - hiddenSince;
    hiddenSince = -1;
    heldTillShown.splice(0).forEach((resolve) => resolve());
  }
}
document.addEventListener('visibilitychange', update);
window.addEventListener('blur', () => {
  blurred = true;
  update();
});
window.addEventListener('focus', () => {
  blurred = false;
  update();
});
