// The JavaScript side of the program's calls (Module.veltraneIo), shared by
// the page and the node driver of the byte stream: the input queue the
// program takes bytes from, its break presses, and the wait it suspends in
// until either comes or its deadline passes. The program hands its output
// over as a view of its own memory: `write` gets a copy of it, or
// `writeView` the view itself, to copy before it returns (and `flush`, called
// before every wait and at the end, writes out what it gathered).
export function makeProgramIo({ screen, write, writeView, flush = () => {}, ended }) {
  const chunks = [];  // input bytes not yet taken, oldest first
  let takenOfFirst = 0;
  let breaks = 0;
  let inputEnded = false;
  let endTaken = false;  // the program has heard of the end: it wakes no wait again
  let wakeWaiter = null;

  const wakeUp = () => {
    if (wakeWaiter) wakeWaiter();
  };
  const somethingArrived = () => chunks.length > 0 || breaks > 0 || (inputEnded && !endTaken);

  return {
    screen,
    write: writeView ?? ((view) => write(view.slice())),
    ended(status) {
      flush();
      ended(status);
    },
    // Called by the program.
    takeInput(buffer) {
      let count = 0;
      while (chunks.length > 0 && count < buffer.length) {
        const first = chunks[0];
        const part = first.subarray(takenOfFirst, takenOfFirst + buffer.length - count);
        buffer.set(part, count);
        count += part.length;
        takenOfFirst += part.length;
        if (takenOfFirst === first.length) {
          chunks.shift();
          takenOfFirst = 0;
        }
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
    endInput() {
      inputEnded = true;
      wakeUp();
    },
  };
}
