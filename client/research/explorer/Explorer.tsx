// The Explorer sidebar: sections composed top to bottom, each reading the AssetStore through
// selectors. It refreshes prices every 30 seconds while it exists.
import { useCallback, useEffect, useState } from 'react';
import { useStore } from 'zustand';
import { AssetStore } from '../../watchlists';
import { ContextMenu, type MenuRequest } from './ContextMenu';
import { MenuContext } from './context';
import { ExplorerHeader, RecentChips, Shortcuts } from './Header';
import { isSearching, KindFilters, SearchBox, SearchResults, useSearchNav } from './SearchSection';
import { Switcher } from './Switcher';
import { TopMovers } from './TopMovers';
import { WatchlistSection } from './WatchlistSection';
import './explorer.css';

export const REFRESH_MS = 30_000;

export function Explorer() {
  const [menu, setMenu] = useState<MenuRequest | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);
  const query = useStore(AssetStore, (s) => s.searchQuery);
  const nav = useSearchNav();
  const searching = isSearching(query);

  useEffect(() => {
    const timer = setInterval(() => void AssetStore.getState().refreshPrices(), REFRESH_MS);
    return () => clearInterval(timer);
  }, []);

  return (
    <MenuContext.Provider value={setMenu}>
      <div className="vx-explorer" data-testid="explorer">
        <ExplorerHeader />
        <Shortcuts />
        <RecentChips />
        <SearchBox active={nav.active} onActive={nav.setActive} listId={nav.listId} optionId={nav.optionId} />
        {searching && <KindFilters />}
        <div className="vx-middle">{searching ? <SearchResults active={nav.active} listId={nav.listId} optionId={nav.optionId} /> : <TopMovers />}</div>
        <Switcher />
        <WatchlistSection />
        {menu && <ContextMenu menu={menu} onClose={closeMenu} />}
      </div>
    </MenuContext.Provider>
  );
}
