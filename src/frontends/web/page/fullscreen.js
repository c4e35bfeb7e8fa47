// Full screen, where the browser has it.
const fullButton = document.getElementById('fullscreen');

if (document.fullscreenEnabled) {
  fullButton.hidden = false;
  fullButton.addEventListener('click', () => {
    fullButton.blur();
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  });
  document.addEventListener('fullscreenchange', () => {
    fullButton.setAttribute('aria-pressed', String(Boolean(document.fullscreenElement)));
  });
}
