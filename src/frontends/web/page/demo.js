// The shipped demo, played behind the start screen until the first start key, silent.
import { label, labels } from './label.js';
import { drawDemo, hideDemo } from './picture.js';
import { giveReplay } from './replays.js';
import { page } from './state.js';
import { endWait, settle } from './waits.js';

let demoRun = null; // the demo's run while it plays

export function startDemo() {
  fetch('demo.zr')
    .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error())))
    .then((bytes) => {
      if (page.state !== 'ready' || giveReplay(new Uint8Array(bytes)) !== '') {
        return;
      }
      drawDemo(true);
      label(labels.demo);
      demoRun = Module.ccall('zendrak_demo', 'number', [], [], { async: true })
        .catch(() => 1)
        .finally(() => {
          settle();
          drawDemo(false);
          label(labels.none);
        });
    })
    .catch(() => {
      // no demo: the start screen stands on its own
    });
}

export async function stopDemo() {
  if (demoRun !== null) {
    const run = demoRun;
    demoRun = null;
    Module._zendrak_stop_demo();
    endWait(); // it ends at once, whatever it waits for
    await run;
  }
  hideDemo();
}
