// The JavaScript side of the program's calls (Module.veltraneIo), shared by
// the page and the node driver of the byte stream: the input queue the
// program takes bytes from, its break presses, and the wait it suspends in
// until either comes or its deadline passes. The program hands its output
// over as a view of its own memory: `write` gets a copy of it, or
// `writeView` the view itself, to copy before it returns (and `flush`, called
// before every wait and at the end, writes out what it gathered).
export function makeProgramIo({ screen, write, writeView, flush = () => {}, ended }) {
  // Input bytes not yet taken, oldest first, from `first` on; taken chunks
  // are let go in batches, so that a long queue costs no more per byte.
  let chunks = [];
  let first = 0;
  let takenOfFirst = 0;
  let breaks = 0;
  let inputEnded = false;
  let endTaken = false;  // the program has heard of the end: it wakes no wait again
  let wakeWaiter = null;

  const wakeUp = () => {
    if (wakeWaiter) wakeWaiter();
  };
  const somethingArrived = () => first < chunks.length || breaks > 0 || (inputEnded && !endTaken);

  return {
    screen,
    write: writeView ?? ((view) => write(view.slice())),
    ended(status) {
      flush();
      ended(status);
    },
    steadyBlink: false,  // read by the program at each wait: blinking text shown steady
    // Called by the program.
    takeInput(buffer) {
      let count = 0;
      while (first < chunks.length && count < buffer.length) {
        const oldest = chunks[first];
        const part = oldest.subarray(takenOfFirst, takenOfFirst + buffer.length - count);
        buffer.set(part, count);
        count += part.length;
        takenOfFirst += part.length;
        if (takenOfFirst === oldest.length) {
          first += 1;
          takenOfFirst = 0;
        }
      }
      if (first > 1024 && first * 2 > chunks.length) {
        chunks = chunks.slice(first);
        first = 0;
      }
      if (count > 0 || !inputEnded) return count;
      endTaken = true;
      return -1;
    },
    takeBreaks() {
      const taken = breaks;
      breaks = 0;
      return taken;
    },
    wait(longest) {
      flush();
      return new Promise((resolve) => {
        if (somethingArrived()) return resolve();
        const timer = longest >= 0 ? setTimeout(() => done(), longest) : null;
        const done = () => {
          if (timer !== null) clearTimeout(timer);
          wakeWaiter = null;
          resolve();
        };
        wakeWaiter = done;
      });
    },
    // Called by the page or the driver.
    give(bytes) {
      if (bytes.length === 0) return;
      chunks.push(bytes);
      wakeUp();
    },
    giveBreak() {
      breaks += 1;
      wakeUp();
    },
    // The input bytes not yet taken.
    queued() {
      let count = -takenOfFirst;
      for (let at = first; at < chunks.length; at += 1) count += chunks[at].length;
      return Math.max(count, 0);
    },
    // Wakes the program's wait to look again (the page changed steadyBlink).
    nudge() {
      wakeUp();
    },
    endInput() {
      inputEnded = true;
      wakeUp();
    },
  };
}
