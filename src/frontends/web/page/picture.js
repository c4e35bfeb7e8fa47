// The picture: the game's screen in the canvas, and the demo's in its own canvas behind the
// start screen.
const canvas = document.getElementById('canvas');
const stage = document.getElementById('stage');
const screenBox = document.getElementById('screen');

// The largest whole scale that fits, in device pixels, kept sharp; where not even 1 fits (a
// phone), the largest that fits, smoothed. Never cut off. In full screen the picture is all
// there is: where a whole scale of 2 device pixels a pixel or more does not fit, it takes all
// the room there is, still drawn crisp (nearest pixel, some a device pixel wider than others).
function fit() {
  const ratio = window.devicePixelRatio || 1;
  const room = Math.min(stage.clientWidth / canvas.width, stage.clientHeight / canvas.height);
  let scale = room;
  if (room >= 1) {
    const device = Math.floor(room * ratio); // whole device pixels a pixel
    scale = device / ratio >= 1 ? device / ratio : Math.floor(room);
    if (document.fullscreenElement && device < 2) {
      scale = room;
    }
  }
  canvas.classList.toggle('smooth', room < 1);
  screenBox.classList.toggle('small', scale < 1);
  canvas.style.width = `${canvas.width * scale}px`;
  canvas.style.height = `${canvas.height * scale}px`;
}
new ResizeObserver(fit).observe(stage);
window.addEventListener('resize', fit);
document.addEventListener('fullscreenchange', fit);
fit();

// The game's picture: the whole image is kept here, and the game's changes are copied into it
// as they come; the canvas takes the rectangle they cover when the picture is next put in (at
// most once a frame, and only when something changed: waits.js says when).
const picture = { context: canvas.getContext('2d', { alpha: false }),
                  image: new ImageData(canvas.width, canvas.height), changed: null };
// The demo behind the start screen draws into a canvas of its own there.
const demoCanvas = document.getElementById('demo');
const demoPicture = { context: demoCanvas.getContext('2d', { alpha: false }),
                      image: new ImageData(canvas.width, canvas.height), changed: null };
let drawing = picture;
let frames = 0;

// The game changed the rows y to y + height of its picture (memory: the whole of it, RGBA),
// in the columns x to x + width.
export function copyChange(memory, x, y, width, height) {
  const pitch = canvas.width * 4;
  drawing.image.data.set(memory.subarray(y * pitch, (y + height) * pitch), y * pitch);
  const was = drawing.changed;
  drawing.changed = was === null ? { left: x, top: y, right: x + width, bottom: y + height }
    : { left: Math.min(was.left, x), top: Math.min(was.top, y),
        right: Math.max(was.right, x + width), bottom: Math.max(was.bottom, y + height) };
}

// Puts what changed into the canvases.
export function putPictures() {
  for (const each of [picture, demoPicture]) {
    const area = each.changed;
    if (area !== null) {
      each.changed = null;
      each.context.putImageData(each.image, 0, 0, area.left, area.top, area.right - area.left,
                                area.bottom - area.top);
      if (each === picture && frames++ === 0) {
        performance.mark('zendrak-first-frame');
      }
    }
  }
}

// Whether the game draws the demo (true) or the player's game.
export function drawDemo(on) {
  drawing = on ? demoPicture : picture;
}
export const drawingDemo = () => drawing === demoPicture;
export function hideDemo() {
  demoCanvas.hidden = true;
}
