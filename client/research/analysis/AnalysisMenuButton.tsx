// The header's "Veko AI" button: the analyses offered for the asset's kind.
import { Sparkles } from 'lucide-react';
import { useCallback, useRef, useState } from 'react';
import { registerTexts } from '../../core/i18n';
import { useTranslate } from '../../core/i18n/useLanguage';
import type { TabAsset } from '../asset/types';
import { AnalysisMenu } from './AnalysisMenu';
import { HEADER_ANALYSES, type AnalysisId } from './catalogue';
import { runAnalysis } from './run';
import { appTargets } from './targets';
import { analysisTexts } from './texts';
import './analysis.css';

registerTexts('analysis', analysisTexts);

export interface AnalysisMenuButtonProps {
  asset: TabAsset;
  /** The name the header shows; the chat context carries it. */
  name?: string;
}

export function AnalysisMenuButton({ asset, name }: AnalysisMenuButtonProps) {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const close = useCallback(() => setOpen(false), []);
  const run = (analysis: AnalysisId) =>
    void runAnalysis({ symbol: asset.symbol, type: asset.type, name: name || asset.name || asset.symbol, analysis }, appTargets());
  return (
    <>
      <button
        ref={button}
        type="button"
        className="vk-an-header-button"
        title={t('analysis.ui.buttonTooltip')}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Sparkles aria-hidden="true" size={14} />
        {t('analysis.ui.button')}
      </button>
      {open ? (
        <AnalysisMenu
          trigger={button}
          title={t('analysis.ui.headerTitle', { symbol: asset.symbol })}
          subtitle={t('analysis.ui.headerSubtitle')}
          highlightFirst
          items={HEADER_ANALYSES[asset.type].map((id) => ({
            id,
            label: t(`analysis.items.${id}.label`),
            description: t(`analysis.items.${id}.description`),
          }))}
          onPick={run}
          onClose={close}
        />
      ) : null}
    </>
  );
}
