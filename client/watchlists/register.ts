// Wires the AssetStore into the program: the watchlist load after sign-in, the owner of the
// stored lists, recently viewed from the layout's asset tabs, the quick-add dialog, and a last
// folder save when the window goes away.
import { AuthStore, setWatchlistLoader } from '../core/auth/authStore';
import { registerTexts } from '../core/i18n';
import { registerOverlay, registerStartupAction } from '../core/ui/registry';
import { setRecentlyViewedRecorder } from '../workspace';
import { AssetStore } from './instance';
import { QuickAddDialog } from './QuickAdd';
import { watchlistTexts } from './texts';
import './watchlists.css';

const adoptSignedInUser = () => {
  const id = AuthStore.getState().user?.id;
  if (id !== undefined && id !== null && id !== '') AssetStore.getState().adoptUser(String(id));
};

function installWatchlistWiring(): () => void {
  adoptSignedInUser();
  const offAuth = AuthStore.subscribe((s, prev) => {
    if (s.user?.id !== prev.user?.id) adoptSignedInUser();
  });
  const onHide = () => AssetStore.getState().flushFolders();
  window.addEventListener('pagehide', onHide);
  return () => {
    offAuth();
    window.removeEventListener('pagehide', onHide);
  };
}

registerTexts('watchlists', watchlistTexts);
// Another account's stored lists are set aside before the server's are loaded.
setWatchlistLoader(() => {
  adoptSignedInUser();
  return AssetStore.getState().loadWatchlist();
});
setRecentlyViewedRecorder((asset) => AssetStore.getState().addToRecentlyViewed({ ...asset, name: asset.name || asset.symbol }));
registerOverlay('watchlist-quickadd', QuickAddDialog, 70);
registerStartupAction(8, installWatchlistWiring);
