// Top Movers: one collapsible category per kind with movers (commodities have none).
import { ChevronDown, ChevronRight } from 'lucide-react';
import { useStore } from 'zustand';
import { useTranslate } from '../../core/i18n/useLanguage';
import type { AssetType } from '../../shared/asset/assetRef';
import { AssetStore } from '../../watchlists';
import { AssetRow } from './AssetRow';
import { MOVERS_COUNT_LABEL, MOVERS_KINDS } from './format';

function Category({ type }: { type: AssetType }) {
  const t = useTranslate();
  const c = useStore(AssetStore, (s) => s.categories[type]);
  const Chevron = c.expanded ? ChevronDown : ChevronRight;
  return (
    <li className="vx-category">
      <button type="button" className="vx-category-head" aria-expanded={c.expanded} onClick={() => AssetStore.getState().toggleCategory(type)}>
        <Chevron className="vx-chevron" aria-hidden="true" />
        <span className="vx-category-label">{t(`explorer.movers.${type}`)}</span>
        {c.loading && <span className="vx-spinner" role="status" aria-label={t('explorer.movers.loading')} />}
        <span className="vx-count">{MOVERS_COUNT_LABEL[type]}</span>
      </button>
      {c.expanded &&
        (c.items.length === 0 && !c.loading ? (
          <p className="vx-empty">{t('explorer.movers.noData')}</p>
        ) : (
          <ul className="vx-list">
            {c.items.map((a, i) => (
              <AssetRow key={`${a.symbol}:${i}`} asset={a} showPrice />
            ))}
          </ul>
        ))}
    </li>
  );
}

export function TopMovers() {
  const t = useTranslate();
  return (
    <section className="vx-block" aria-label={t('explorer.movers.title')}>
      <h2 className="vx-heading">{t('explorer.movers.title')}</h2>
      <ul className="vx-categories">
        {MOVERS_KINDS.map((type) => (
          <Category key={type} type={type} />
        ))}
      </ul>
    </section>
  );
}
