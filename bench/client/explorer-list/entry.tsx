// In-page part of the Explorer list benchmark: the watchlist section (virtualised, or drawing
// every row) under a search box, over a 500-symbol list filed in a 200-folder tree.
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { useStore } from 'zustand';
import { SearchBox } from '../../../client/research/explorer/SearchSection';
import { WatchlistSection } from '../../../client/research/explorer/WatchlistSection';
import { AssetStore } from '../../../client/watchlists/instance';
import type { WatchlistFolder } from '../../../client/watchlists/assetStore';
import '../../../client/research/explorer/explorer.css';

function seed(symbols: number, folders: number): void {
  const items = Array.from({ length: symbols }, (_, i) => ({
    symbol: `S${String(i).padStart(3, '0')}`,
    name: `Company ${i}`,
    type: 'STOCK' as const,
    price: 10 + i,
    changePercent: ((i % 11) - 5) / 3,
    currency: 'USD',
  }));
  // Twenty roots of nine sub-folders each (ten per branch), every folder filing five symbols.
  const tree: WatchlistFolder[] = [];
  for (let f = 0; f < folders; f++) {
    const root = f % 10 === 0;
    tree.push({
      id: `folder-${f}`,
      name: `Folder ${f}`,
      parentId: root ? null : `folder-${f - (f % 10)}`,
      items: items.slice((f * 5) % (symbols - 5), ((f * 5) % (symbols - 5)) + 5).map((a) => a.symbol),
      expanded: true,
    });
  }
  const group = { id: 'w1', name: 'Big', symbols: items, itemIdMap: {} };
  AssetStore.setState({ watchlists: [group], activeWatchlistId: 'w1', watchlist: items, watchlistId: 'w1', itemIdMap: {}, folders: tree });
}

function Sidebar({ virtualize }: { virtualize: boolean }) {
  // The Explorer redraws its sections as the query changes, as here.
  useStore(AssetStore, (s) => s.searchQuery);
  return (
    <div className="vx-explorer" style={{ width: 260, height: 1000 }}>
      <SearchBox active={-1} onActive={() => {}} listId="r" optionId={(i) => `r${i}`} />
      <WatchlistSection virtualize={virtualize} />
    </div>
  );
}

const layout = () => document.body.getBoundingClientRect().height;

/** Time to the first drawn list, then the time of each keystroke of `typed`, in ms. */
function run(virtualize: boolean, typed: string, symbols: number, folders: number): { first: number; keys: number[]; rows: number } {
  seed(symbols, folders);
  AssetStore.getState().setSearchQuery('');
  const host = document.createElement('div');
  document.body.appendChild(host);
  let root: Root | null = null;
  const t0 = performance.now();
  flushSync(() => {
    root = createRoot(host);
    root.render(<Sidebar virtualize={virtualize} />);
  });
  layout();
  const first = performance.now() - t0;
  const keys: number[] = [];
  for (let i = 1; i <= typed.length; i++) {
    const k0 = performance.now();
    flushSync(() => AssetStore.getState().setSearchQuery(typed.slice(0, i)));
    layout();
    keys.push(performance.now() - k0);
  }
  const rows = host.querySelectorAll('.vx-tree-row').length;
  flushSync(() => root!.unmount());
  host.remove();
  return { first, keys, rows };
}

(window as unknown as { benchRun: typeof run }).benchRun = run;
