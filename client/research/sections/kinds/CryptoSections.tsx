// Crypto: the market-wide summary, the coin's market data, the order book and recent trades.
import { useTranslate } from '../../../core/i18n/useLanguage';
import type { SectionViewProps } from '../../asset/types';
import { compact, dec, MISSING, pct, price, shortDate, signed, signedPct, toneOf } from '../technical/format';
import { Pending, Section, toneClass } from '../technical/ui';
import { BOOK_ROWS, depth, fearGreed, type CoinData, type CryptoSummary, type Loadable, type OrderBook, type Trade } from './model';
import './registered';
import './kinds.css';

const usd = (v: number | null) => (v === null ? MISSING : `$${compact(v)}`);

function Stat({ label, children, className }: { label: string; children: React.ReactNode; className?: string }) {
  return (
    <div>
      <dt>{label}</dt>
      <dd className={className}>{children}</dd>
    </div>
  );
}

export function CryptoMarketSection({ data: s, asset }: SectionViewProps<CryptoSummary>) {
  const t = useTranslate();
  const fg = s.fearGreedIndex === null ? null : fearGreed(s.fearGreedIndex, s.fearGreedLabel);
  return (
    <Section
      title={t('assetKinds.market.title')}
      asset={asset}
      subtitle={s.activeCryptocurrencies === null ? undefined : t('assetKinds.market.assets', { n: dec(s.activeCryptocurrencies, 0) })}
    >
      <dl className="vts-grid">
        {s.totalMarketCap !== null && (
          <Stat label={t('assetKinds.market.mcap')}>
            {usd(s.totalMarketCap)}{' '}
            {s.marketCapChange24h !== null && <span className={toneClass(toneOf(s.marketCapChange24h))}>{signedPct(s.marketCapChange24h)}</span>}
          </Stat>
        )}
        {s.btcDominance !== null && <Stat label={t('assetKinds.market.btc')}>{pct(s.btcDominance, 1)}</Stat>}
        {s.ethDominance !== null && <Stat label={t('assetKinds.market.eth')}>{pct(s.ethDominance, 1)}</Stat>}
        {s.totalVolume24h !== null && <Stat label={t('assetKinds.market.volume')}>{usd(s.totalVolume24h)}</Stat>}
        {fg && (
          <Stat label={t('assetKinds.market.fng')} className={`vks-fg-${fg.tone}`}>
            {dec(s.fearGreedIndex, 0)} {s.fearGreedLabel || t(`assetKinds.market.fngLabel.${fg.label}`)}
          </Stat>
        )}
      </dl>
    </Section>
  );
}

export function CoinDataSection({ data, asset, retry }: SectionViewProps<Loadable<CoinData>>) {
  const t = useTranslate();
  const d = data.data;
  const change = (v: number | null) => <span className={v === null ? '' : toneClass(toneOf(v))}>{v === null ? MISSING : signedPct(v)}</span>;
  const extreme = (label: string, x: CoinData['ath']) =>
    x && (
      <Stat label={label}>
        {price(x.price, 'CRYPTO')} {x.changePercent !== null && <span className={toneClass(toneOf(x.changePercent))}>{`${signed(x.changePercent, 1)}%`}</span>}{' '}
        <span className="vts-muted">{shortDate(x.date, true)}</span>
      </Stat>
    );
  return (
    <Section title={t('assetKinds.coin.title')} subtitle={t('assetKinds.coin.subtitle')} asset={asset} button="crypto-market">
      {d ? (
        <dl className="vts-grid">
          {d.rank !== null && <Stat label={t('assetKinds.coin.rank')}>{`#${d.rank}`}</Stat>}
          {d.marketCap !== null && <Stat label={t('assetKinds.coin.marketCap')}>{usd(d.marketCap)}</Stat>}
          {d.fdv !== null && <Stat label={t('assetKinds.coin.fdv')}>{usd(d.fdv)}</Stat>}
          {d.volume24h !== null && <Stat label={t('assetKinds.coin.volume')}>{usd(d.volume24h)}</Stat>}
          {d.circulating !== null && <Stat label={t('assetKinds.coin.circulating')}>{compact(d.circulating)}</Stat>}
          {d.totalSupply !== null && <Stat label={t('assetKinds.coin.totalSupply')}>{compact(d.totalSupply)}</Stat>}
          {d.maxSupply !== null && <Stat label={t('assetKinds.coin.maxSupply')}>{compact(d.maxSupply)}</Stat>}
          <Stat label={t('assetKinds.coin.d1')}>{change(d.change24h)}</Stat>
          <Stat label={t('assetKinds.coin.d7')}>{change(d.change7d)}</Stat>
          <Stat label={t('assetKinds.coin.d30')}>{change(d.change30d)}</Stat>
          {extreme(t('assetKinds.coin.ath'), d.ath)}
          {extreme(t('assetKinds.coin.atl'), d.atl)}
        </dl>
      ) : (
        <Pending label={t('assetKinds.coin.title')} unavailable={data.unavailable} onRetry={() => retry('cryptoMarketData')} />
      )}
    </Section>
  );
}

const size = (q: number) => dec(q, Math.abs(q) < 1 ? 4 : 2);

function BookSide({ side, rows, bars, label }: { side: 'bid' | 'ask'; rows: OrderBook['bids']; bars: number[]; label: string }) {
  const t = useTranslate();
  return (
    <table className="vts-table vks-book-side" aria-label={label}>
      <thead>
        <tr>
          <th scope="col">{t('assetKinds.book.price')}</th>
          <th scope="col" className="vts-num">{t('assetKinds.book.size')}</th>
        </tr>
      </thead>
      <tbody>
        {rows.slice(0, BOOK_ROWS).map((l, i) => (
          <tr key={i} className="vks-depth-row">
            <td className={side === 'bid' ? 'vts-up' : 'vts-down'}>
              <span className={`vks-depth vks-depth-${side}`} style={{ width: `${bars[i] * 100}%` }} data-depth={bars[i]} />
              {price(l.price, 'CRYPTO')}
            </td>
            <td className="vts-num">{size(l.quantity)}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function OrderBookSection({ data, asset, retry }: SectionViewProps<Loadable<OrderBook>>) {
  const t = useTranslate();
  const book = data.data;
  const bars = book ? depth(book) : null;
  return (
    <Section title={t('assetKinds.book.title')} subtitle={t('assetKinds.book.subtitle')} asset={asset} button="order-flow">
      {book && bars ? (
        <>
          <div className="vts-kv">
            <span>{t('assetKinds.book.spread')}</span>
            <span>
              {price(book.spread, 'CRYPTO')} ({dec(book.spreadPercent, 3)}%)
            </span>
          </div>
          <div className="vks-book">
            <BookSide side="bid" rows={book.bids} bars={bars.bids} label={t('assetKinds.book.bids')} />
            <BookSide side="ask" rows={book.asks} bars={bars.asks} label={t('assetKinds.book.asks')} />
          </div>
        </>
      ) : (
        <Pending label={t('assetKinds.book.title')} unavailable={data.unavailable} onRetry={() => retry('orderBook')} />
      )}
    </Section>
  );
}

const clock = (ms: number | null) =>
  ms === null ? MISSING : new Date(ms).toLocaleTimeString('en-US', { hour: '2-digit', minute: '2-digit', second: '2-digit' });

export function TradesSection({ data, asset }: SectionViewProps<Trade[]>) {
  const t = useTranslate();
  return (
    <Section title={t('assetKinds.trades.title')} subtitle={t('assetKinds.trades.subtitle')} asset={asset} button="order-flow">
      <table className="vts-table">
        <thead>
          <tr>
            <th scope="col">{t('assetKinds.trades.time')}</th>
            <th scope="col" className="vts-num">{t('assetKinds.trades.price')}</th>
            <th scope="col">{t('assetKinds.trades.side')}</th>
            <th scope="col" className="vts-num">{t('assetKinds.trades.amount')}</th>
          </tr>
        </thead>
        <tbody>
          {data.map((tr) => (
            <tr key={tr.id}>
              <td>{clock(tr.time)}</td>
              <td className="vts-num">{price(tr.price, 'CRYPTO')}</td>
              <td className={tr.buy ? 'vts-up' : 'vts-down'}>{t(tr.buy ? 'assetKinds.trades.buy' : 'assetKinds.trades.sell')}</td>
              <td className="vts-num">{Math.abs(tr.qty) < 1 ? dec(tr.qty, 4) : compact(tr.qty)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Section>
  );
}
