// The time of day that seeds the landscape: the clock's, or the one pinned by ?time=.

function two(n) { return String(n).padStart(2, '0'); }

export function formatTime(t) {
  return `${two(t.hours)}:${two(t.minutes)}:${two(t.seconds)}.${two(t.hundredths)}`;
}

// Code points shown as U+XXXX rather than as themselves: controls, format characters (the
// bidi marks, embeddings, overrides and isolates among them), lone surrogates, private-use and
// unassigned ones, and the line and paragraph separators.
const invisible = /[\p{Cc}\p{Cf}\p{Cs}\p{Co}\p{Cn}\p{Zl}\p{Zp}]/u;

// A value from the address, as the page may show it: quoted, at most 16 characters between the
// quotes, whole code points only (never half of a surrogate pair), each invisible or
// direction-changing one and the quote itself written as U+XXXX, and an ellipsis where the
// value went on.
export function quoted(value, limit = 16) {
  let shown = '', length = 0, whole = true;
  for (const c of value) {
    const piece = invisible.test(c) || c === '"'
      ? `U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}` : c;
    const pieceLength = piece === c ? 1 : piece.length;
    if (length + pieceLength > limit) {
      whole = false;
      break;
    }
    shown += piece;
    length += pieceLength;
  }
  return `"${shown}${whole ? '' : '…'}"`;
}

// ?time=HH:MM:SS.CC pins the time of day, by advert-capture's --time rule (and the build's,
// scripts/time-of-day.sh). Returns {time, error}:
// the pinned time or null, and a sentence for the page where the value is not a time of day.
export function pinnedTime(search) {
  const value = new URLSearchParams(search).get('time');
  if (value === null) return {time: null, error: null};
  const match = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(value);
  if (match) {
    const [hours, minutes, seconds, hundredths] = match.slice(1).map(Number);
    if (hours <= 23 && minutes <= 59 && seconds <= 59) return {time: {hours, minutes, seconds, hundredths}, error: null};
  }
  return {time: null, error: `The address's time ${quoted(value)} is not a time of day (HH:MM:SS.CC, ` +
                             'for example 12:34:56.78); the current time is used.'};
}

export function clockTime() {
  const now = new Date();
  return {hours: now.getHours(), minutes: now.getMinutes(), seconds: Math.min(now.getSeconds(), 59),
          hundredths: Math.floor(now.getMilliseconds() / 10)};
}

// As web_time_of_day hands it to the program: hours << 24 | minutes << 16 | seconds << 8 | hundredths.
export function packed(t) {
  return (t.hours << 24) | (t.minutes << 16) | (t.seconds << 8) | t.hundredths;
}
