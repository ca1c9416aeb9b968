// The sidebar's top: title, settings and hide buttons, the shortcuts to the big tabs and the
// recently viewed chips.
import { Bot, Briefcase, LayoutDashboard, PanelLeftClose, Settings } from 'lucide-react';
import { useStore } from 'zustand';
import { useTranslate } from '../../core/i18n/useLanguage';
import { flags, shortcutModifier } from '../../core/platform';
import { AssetStore } from '../../watchlists';
import { LayoutStore } from '../../workspace';
import { openAsset } from './actions';
import { useBotAccess } from './botAccess';
import { isSearching } from './SearchSection';

const RECENT_CHIPS = 8;

export function ExplorerHeader() {
  const t = useTranslate();
  const shortcut = `${shortcutModifier(flags).symbol}+B`;
  return (
    <header className="vx-header">
      <h1 className="vx-title">{t('explorer.title')}</h1>
      <button type="button" className="vx-icon-btn" title={t('explorer.settings')} aria-label={t('explorer.settings')} onClick={() => LayoutStore.getState().openSettingsTab()}>
        <Settings aria-hidden="true" />
      </button>
      <button
        type="button"
        className="vx-icon-btn"
        title={t('explorer.hide', { shortcut })}
        aria-label={t('explorer.hide', { shortcut })}
        onClick={() => LayoutStore.getState().toggleSidebar()}
      >
        <PanelLeftClose aria-hidden="true" />
      </button>
    </header>
  );
}

export function Shortcuts() {
  const t = useTranslate();
  const bot = useBotAccess();
  return (
    <nav className="vx-nav" aria-label={t('explorer.title')}>
      <button type="button" className="vx-nav-btn" onClick={() => LayoutStore.getState().openDashboardTab()}>
        <LayoutDashboard aria-hidden="true" />
        {t('explorer.nav.dashboard')}
      </button>
      <button type="button" className="vx-nav-btn" onClick={() => LayoutStore.getState().openPortfolioTab()}>
        <Briefcase aria-hidden="true" />
        {t('explorer.nav.portfolio')}
      </button>
      {bot && (
        <button type="button" className="vx-nav-btn" onClick={() => LayoutStore.getState().openBotPortfolioTab()}>
          <Bot aria-hidden="true" />
          {t('explorer.nav.botPortfolio')}
        </button>
      )}
    </nav>
  );
}

export function RecentChips() {
  const t = useTranslate();
  const recent = useStore(AssetStore, (s) => s.recentlyViewed);
  const query = useStore(AssetStore, (s) => s.searchQuery);
  if (recent.length === 0 || isSearching(query)) return null;
  return (
    <section className="vx-recent" aria-label={t('explorer.recent')}>
      <h2 className="vx-heading">{t('explorer.recent')}</h2>
      <ul className="vx-chips">
        {recent.slice(0, RECENT_CHIPS).map((a) => (
          <li key={a.symbol}>
            <button type="button" className="vx-chip" title={t('explorer.row.tooltip', { symbol: a.symbol, name: a.name })} onClick={() => openAsset(a)}>
              {a.symbol}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
