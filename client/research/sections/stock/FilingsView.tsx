// "SEC Filings": single filings and folded insider runs, each with a link to its EDGAR index
// page and a button that hands the filing to the analyst.
import { useTranslate } from '../../../core/i18n/useLanguage';
import { lookup } from '../../../core/i18n';
import { useLanguage } from '../../../core/i18n/useLanguage';
import type { SectionViewProps } from '../../asset/types';
import { dateText } from './format';
import { FORM_NAMES, filingLink, filingTitle, type Filing, type FilingEntry } from './filings';
import { analyzeFiling } from './filingAnalysis';
import { SectionFrame } from './SectionFrame';

const K = 'stockSections.filings.';

const FORM_TONES: Record<string, string> = {
  '10-K': 'blue',
  '10-K/A': 'blue',
  '10-Q': 'blue',
  '10-Q/A': 'blue',
  '8-K': 'yellow',
  '8-K/A': 'yellow',
  '4': 'green',
  '3': 'green',
  '5': 'green',
  '144': 'red',
};
const formTone = (form: string) => FORM_TONES[form] ?? (form.startsWith('SC 13') ? 'purple' : 'muted');

function FilingLink({ filing, children, label }: { filing: Filing; children: React.ReactNode; label?: string }) {
  const href = filingLink(filing);
  if (!href) return <>{children}</>;
  return (
    <a className="vs-link" href={href} target="_blank" rel="noopener noreferrer" aria-label={label}>
      {children}
    </a>
  );
}

export function FilingsView({ data, asset }: SectionViewProps<FilingEntry[]>) {
  const t = useTranslate();
  const lang = useLanguage();
  const formName = (form: string) => (FORM_NAMES.has(form) ? lookup(lang, `${K}forms.${form}`) : null);
  return (
    <SectionFrame title={t(`${K}title`)} asset={asset}>
      <ul className="vs-filings">
        {data.map((entry, i) => {
          if (entry.kind === 'insiderRun') {
            const first = dateText(entry.firstDate);
            const last = dateText(entry.lastDate);
            return (
              <li key={`run-${i}`} className="vs-filing">
                <span className={`vs-tag vs-tag-${formTone('4')}`}>4</span>
                <span className="vs-filing-main">
                  <span className="vs-filing-title">{t(`${K}insiderRun`, { n: entry.count })}</span>
                  <span className="vs-muted">
                    {first === last ? t(`${K}filedOn`, { date: first }) : t(`${K}filedRange`, { first, last })}
                  </span>
                </span>
                <FilingLink filing={entry.first}>{t(`${K}viewLatest`)}</FilingLink>
              </li>
            );
          }
          const f = entry.filing;
          const title = filingTitle(f, formName);
          const filed = dateText(f.filedDate);
          const report = f.reportDate ? dateText(f.reportDate) : null;
          return (
            <li key={`${f.accessionNo ?? ''}-${i}`} className="vs-filing">
              <span className={`vs-tag vs-tag-${formTone(f.form)}`}>{f.form}</span>
              <span className="vs-filing-main">
                <FilingLink filing={f}>
                  <span className="vs-filing-title">{title}</span>
                </FilingLink>
                <span className="vs-muted">
                  {t(`${K}filed`)}
                  {filed}
                  {report && report !== filed ? `${t(`${K}report`)}${report}` : ''}
                </span>
              </span>
              <button
                type="button"
                className="vs-small-btn"
                aria-label={t(`${K}analyzeLabel`, { title })}
                onClick={() => void analyzeFiling(f, title, asset.symbol)}
              >
                {t(`${K}analyze`)}
              </button>
            </li>
          );
        })}
      </ul>
    </SectionFrame>
  );
}
