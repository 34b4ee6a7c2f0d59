// SPDX-License-Identifier: MIT
// The page's texts: the program's Polish texts, and their English
// translation read from the window's translation file
// (translations/vexorbia_en.ts, copied beside the page), plus the few texts
// that only the page has. The language follows the browser's unless the
// user picks one.

// Texts of the page alone, with their English.
const pageTexts = {
  'Przykłady': 'Examples',
  'Kopiuj odnośnik do tego układu': 'Copy a link to this system',
  'Odnośnik skopiowany do schowka': 'Link copied to the clipboard',
  'Język': 'Language',
  'Zamknij': 'Close',
  'Obszar rysunku': 'Drawing area',
  'Nie można pobrać układu: %1': 'Cannot fetch the system: %1',
  'Odnośnik nie niesie układu: %1': 'The link carries no system: %1',
};

let english = new Map(Object.entries(pageTexts));
let language = 'pl';

/** Reads the translation file; the page stays Polish when it cannot. */
export async function loadTranslations(url) {
  try {
    const text = await (await fetch(url)).text();
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    for (const message of doc.querySelectorAll('message')) {
      const source = message.querySelector('source')?.textContent;
      const translation = message.querySelector('translation')?.textContent;
      if (source && translation && !english.has(source)) english.set(source, translation);
    }
  } catch {
    // Without the file only the page's own texts have English.
  }
}

/** The browser's language: Polish for "pl", English otherwise. */
export function browserLanguage() {
  const langs = navigator.languages?.length ? navigator.languages : [navigator.language];
  return String(langs[0] || '').toLowerCase().startsWith('pl') ? 'pl' : 'en';
}

export function currentLanguage() { return language; }

/** The text in the current language; %1, %2, ... replaced by the args. */
export function tr(polish, ...args) {
  const text = language === 'en' ? english.get(polish) ?? polish : polish;
  return args.reduce((t, a, i) => t.replace(`%${i + 1}`, a), text);
}

/** Sets the language and rewrites every element that carries a text. */
export function setLanguage(lang, root = document) {
  language = lang === 'en' ? 'en' : 'pl';
  document.documentElement.lang = language;
  for (const el of root.querySelectorAll('[data-tr]')) el.textContent = tr(el.dataset.tr);
  for (const el of root.querySelectorAll('[data-tr-title]')) el.title = tr(el.dataset.trTitle);
  for (const el of root.querySelectorAll('[data-tr-label]'))
    el.setAttribute('aria-label', tr(el.dataset.trLabel));
}
