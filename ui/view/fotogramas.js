// Display frames kept coming while the examiner works.
//
// The engine asks the display for frames only while the page asks for them,
// and after a pause the first one it asks for comes a whole display period
// later (16.7 ms at 60 Hz), where a frame asked for while they are coming
// arrives at the next display refresh, half a period later on average. Input
// comes in steps (a key, a wheel notch, a small drag) with pauses shorter than
// a second between them; keeping the frames coming for a while after each one
// brings every step but the first to the screen that much sooner. An idle
// window asks for no frame at all.

/** How long after the last input the frames keep coming, ms. */
export const TRAS_ENTRADA = 2000;

let hasta = 0;
let latiendo = false;

/** @param {DOMHighResTimeStamp} momento */
function latir(momento) {
  if (momento < hasta) requestAnimationFrame(latir);
  else latiendo = false;
}

/** Called on every input event: the frames keep coming until `TRAS_ENTRADA` after it. */
export function mantenerFotogramas() {
  hasta = performance.now() + TRAS_ENTRADA;
  if (latiendo) return;
  latiendo = true;
  requestAnimationFrame(latir);
}
