// The split button in a section's title row: runs the section's default analysis, its arrow
// offers the recommended ones.
import { ChevronDown, Sparkles } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { registerTexts } from '../../core/i18n';
import { useTranslate } from '../../core/i18n/useLanguage';
import type { TabAsset } from '../asset/types';
import { AnalysisMenu } from './AnalysisMenu';
import { recommendedFor, type AnalysisId } from './catalogue';
import { runAnalysis } from './run';
import { appTargets } from './targets';
import { analysisTexts } from './texts';
import './analysis.css';

registerTexts('analysis', analysisTexts);

export interface AnalyzeSplitButtonProps {
  asset: TabAsset;
  /** Section identifier, for example "technical" or "valuation". */
  section: string;
}

export function AnalyzeSplitButton({ asset, section }: AnalyzeSplitButtonProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const arrow = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  const recommended = recommendedFor(section);
  const first = recommended[0];
  // A section button names the symbol as the context's name.
  const run = (analysis: AnalysisId) => void runAnalysis({ symbol: asset.symbol, type: asset.type, name: asset.symbol, analysis }, appTargets());
  const label = (id: AnalysisId) => t(`analysis.items.${id}.label`);
  return (
    <span className="vk-an-split">
      <button
        type="button"
        className="vk-an-split-main"
        title={t('analysis.ui.run', { label: label(first), symbol: asset.symbol })}
        onClick={() => run(first)}
      >
        <Sparkles aria-hidden="true" size={12} />
        {t('analysis.ui.analyze', { short: t(`analysis.items.${first}.short`) })}
      </button>
      <button
        ref={arrow}
        type="button"
        className="vk-an-split-arrow"
        title={t('analysis.ui.more')}
        aria-label={t('analysis.ui.more')}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <ChevronDown aria-hidden="true" size={12} />
      </button>
      {open ? (
        <AnalysisMenu
          trigger={arrow}
          title={t('analysis.ui.menuTitle')}
          highlightFirst
          items={recommended.map((id, i) => ({
            id,
            label: label(id),
            description: t(`analysis.items.${id}.description`),
            ...(i === 0 ? { badge: t('analysis.ui.recommended') } : {}),
          }))}
          onPick={run}
          onClose={close}
        />
      ) : null}
    </span>
  );
}
