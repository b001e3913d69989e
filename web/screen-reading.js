// What a listener hears of the screen: the page reads what the program drew,
// not the bytes it printed. Each frame is given as its rows' characters and
// blink marks; once the screen has settled, the rows whose text changed are
// said, in order, each once, with runs of blanks as one blank. The program
// draws blinking cells as blanks in the hidden half of the cycle, so a cell
// that only goes between its blinking character and a blank is no change,
// and a cursor that only moves is none either. When the program begins to
// wait for an answer, the prompt's row is said even if its cells stayed the
// same; while the user types in it, the row is theirs (a screen reader
// echoes typed keys itself). The diagram's line art is said as "Diagram",
// with the words inside it; text added to a row already heard is said alone,
// and after a scroll only the rows that came in.
//
// Pure: the page hands in frames and asks for the sentences.

// A row of line art: a run of three strokes, or text between two bars.
const artRun = /[_/\\|]{3}|^\s*\|.*\|\s*$/;
const strokes = /[_/\\|]+|-{2,}o?|o-{2,}/g;
const spaced = (text) => text.replace(/\s+/g, ' ').trim();

export function makeScreenReading(rowCount, columnCount) {
  const blankRow = ' '.repeat(columnCount);
  let shown = Array.from({ length: rowCount }, () => ({ text: blankRow, blink: new Array(columnCount).fill(false) }));
  const steady = Array.from({ length: rowCount }, () => [...blankRow]);  // blinking cells as their characters
  const heard = new Array(rowCount).fill('');  // each row's text when it was last said (or typed)
  let cursorRow = null;       // the cursor's row while it shows (the program waits for an answer)
  let waitBegan = false;      // a wait began (or moved to another row) since the screen last settled

  // When the text window (all rows but the last) has scrolled, the rows
  // heard move up with it: only the rows that came in are new.
  const windowRows = rowCount - 1;
  function followScroll() {
    const now = steady.map((cells) => cells.join(''));
    for (let by = 1; by < windowRows; by += 1) {
      let matched = 0;
      let same = true;
      for (let r = 0; r + by < windowRows && same; r += 1) {
        same = now[r] === heard[r + by];
        if (same && now[r].trim() !== '') matched += 1;
      }
      if (same && matched > 0) {
        for (let r = 0; r < windowRows; r += 1) heard[r] = r + by < windowRows ? heard[r + by] : '';
        return;
      }
    }
  }

  return {
    // One frame as drawn: `rows` of { text, blink } (blink[c] true for a
    // blinking cell), and the cursor's row (0-based) or null when hidden.
    // True when the frame changed what a listener hears.
    frame(rows, cursor) {
      // A wait that ends leaves its row as the user typed it: heard already.
      if (cursorRow !== null && cursor !== cursorRow) heard[cursorRow] = steady[cursorRow].join('');
      const changed = [];
      let onlyBlink = true;
      for (let r = 0; r < rowCount; r += 1) {
        const before = shown[r];
        const after = rows[r];
        if (before.text === after.text && before.blink.every((b, c) => b === after.blink[c])) continue;
        for (let c = 0; c < columnCount; c += 1) {
          const was = before.text[c];
          const is = after.text[c];
          const wasBlink = before.blink[c];
          const isBlink = after.blink[c];
          if (was === is && (wasBlink === isBlink || is === ' ')) continue;
          const toHidden = wasBlink && was !== ' ' && is === ' ' && !isBlink;
          const toShown = !wasBlink && was === ' ' && isBlink && is !== ' ';
          if (!toHidden && !toShown) onlyBlink = false;
          changed.push([r, c, is, toHidden]);
        }
      }
      // A frame that only blinked keeps each character; one that drew anew
      // takes every cell as it is (a blinking cell caught hidden is learnt
      // again within half a cycle, before the screen settles).
      if (onlyBlink) {
        for (const [r, c, is, toHidden] of changed) if (!toHidden) steady[r][c] = is;
      } else {
        rows.forEach((row, r) => { steady[r] = [...row.text]; });
      }
      shown = rows.map((row) => ({ text: row.text, blink: [...row.blink] }));
      if (cursor !== null && cursor !== cursorRow) waitBegan = true;
      cursorRow = cursor;
      return changed.length > 0 && !onlyBlink;
    },

    // The screen's rows as they read now, blinking text steady.
    rows() {
      return steady.map((cells) => cells.join(''));
    },

    // The sentences to say now that the screen has settled.
    settle() {
      followScroll();
      const sentences = [];
      let diagram = null;  // the words of the line art being said
      const endDiagram = () => {
        if (diagram !== null) sentences.push(diagram.length > 0 ? `Diagram: ${diagram.join(', ')}` : 'Diagram');
        diagram = null;
      };
      for (let r = 0; r < rowCount; r += 1) {
        const text = steady[r].join('');
        const typing = r === cursorRow && !waitBegan;
        const prompt = r === cursorRow && waitBegan;
        const before = heard[r];
        const changed = text !== before;
        heard[r] = text;
        if (typing || !(changed || prompt) || text.trim() === '') {
          endDiagram();
          continue;
        }
        if (artRun.test(text)) {
          diagram ??= [];
          const words = spaced(text.replace(strokes, ' '));
          if (words) diagram.push(words);
          continue;
        }
        endDiagram();
        // Text added to a row already heard (the break after an answer) is said alone.
        const added = before.trim() !== '' && text.startsWith(before.trimEnd()) && !prompt;
        sentences.push(spaced(added ? text.slice(before.trimEnd().length) : text));
      }
      endDiagram();
      waitBegan = false;
      return sentences;
    },
  };
}
