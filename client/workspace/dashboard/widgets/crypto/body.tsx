// "crypto": one chip per pair of the dashboard data.
import { useStore } from 'zustand';
import { DashboardStore } from '../../data/dashboardStore';
import { openAsset, signOf, signedPercent } from '../../top/parts';

/** "$" and the price: 2 decimals, 4 below 1, 6 below 0.01; "--" when 0 or missing. */
export function cryptoPrice(price: number | undefined): string {
  if (typeof price !== 'number' || !Number.isFinite(price) || price === 0) return '--';
  const a = Math.abs(price);
  const decimals = a < 0.01 ? 6 : a < 1 ? 4 : 2;
  return `$${price.toLocaleString('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals })}`;
}

export default function CryptoWidget(_: { widgetId: string }) {
  const crypto = useStore(DashboardStore, (s) => s.data?.crypto);
  return (
    <div className="vm-widget">
      <div className="vm-chips">
        {Object.entries(crypto ?? {}).map(([pair, q]) => (
          <button key={pair} type="button" className="vm-tile" onClick={() => openAsset(pair, pair, 'CRYPTO')}>
            <span className="vm-tile-head">
              <span className="vm-ellipsis">{pair.replace(/\/USDT$/, '')}</span>
              <span className={`vm-${signOf(q?.todaysChangePerc)}`}>{signedPercent(q?.todaysChangePerc)}</span>
            </span>
            <span className="vm-tile-price">{cryptoPrice(q?.price)}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
