// Filings as the "SEC Filings" section lists them: long runs of insider (form 4) filings fold
// into one entry, and every link goes to the filing's index page on EDGAR.
import type { PanelState } from '../../asset/types';
import { isObj, listOf, text } from './model';

export interface Filing {
  form: string;
  description?: string;
  filedDate?: string;
  reportDate?: string;
  accessionNo?: string;
  fileUrl?: string;
}

export type FilingEntry =
  | { kind: 'single'; filing: Filing }
  | { kind: 'insiderRun'; count: number; first: Filing; firstDate?: string; lastDate?: string };

export const FORM_NAMES = new Set([
  '4', '3', '5', '10-K', '10-K/A', '10-Q', '10-Q/A', '8-K', '8-K/A', 'S-1', 'S-3',
  'SC 13G', 'SC 13G/A', 'SC 13D', 'SC 13D/A', 'DEF 14A', '13F-HR', '144',
]);

export function readFilings(answer: unknown): Filing[] {
  return listOf(answer, 'filings')
    .filter(isObj)
    .map((f) => ({
      form: text(f.form) ?? '',
      description: text(f.description),
      filedDate: text(f.filedDate),
      reportDate: text(f.reportDate),
      accessionNo: text(f.accessionNo),
      fileUrl: text(f.fileUrl),
    }))
    .filter((f) => f.form !== '');
}

/** Runs of three or more consecutive form 4 filings become one entry; shorter runs stay single. */
export function groupFilings(filings: Filing[]): FilingEntry[] {
  const out: FilingEntry[] = [];
  for (let i = 0; i < filings.length; ) {
    let j = i;
    while (j < filings.length && filings[j].form === '4') j++;
    const run = j - i;
    if (run > 2) {
      out.push({
        kind: 'insiderRun',
        count: run,
        first: filings[i],
        firstDate: filings[i].filedDate,
        lastDate: filings[j - 1].filedDate,
      });
      i = j;
    } else if (run > 0) {
      for (; i < j; i++) out.push({ kind: 'single', filing: filings[i] });
    } else {
      out.push({ kind: 'single', filing: filings[i] });
      i++;
    }
  }
  return out;
}

export function selectFilings(state: PanelState): FilingEntry[] | null {
  const filings = readFilings(state.sources.filings).slice(0, 12);
  return filings.length ? groupFilings(filings) : null;
}

/** The title: the description when it says more than the form, else the form's name, else the
 *  form. `formName` answers the translated name or null for a form without one. */
export function filingTitle(f: Filing, formName: (form: string) => string | null): string {
  const d = f.description;
  if (d && d !== f.form && d.length > 3) return d;
  return formName(f.form) ?? f.form;
}

const EDGAR = 'https://www.sec.gov';

/** The filing's index page on EDGAR; null when no safe address can be made. */
export function filingLink(f: Filing): string | null {
  const url = f.fileUrl;
  const m = url ? /\/data\/(\d+)\/([0-9A-Za-z-]+)\//.exec(url) : null;
  if (m && f.accessionNo && /^[0-9A-Za-z-]+$/.test(f.accessionNo)) {
    return `${EDGAR}/Archives/edgar/data/${m[1]}/${m[2]}/${f.accessionNo}-index.htm`;
  }
  if (!url) return null;
  try {
    const u = new URL(url);
    if (u.protocol !== 'https:' && u.protocol !== 'http:') return null;
    if (/(^|\.)sec\.gov$/i.test(u.hostname)) {
      u.hostname = 'www.sec.gov';
      u.protocol = 'https:';
    }
    return u.href;
  } catch {
    return null;
  }
}
