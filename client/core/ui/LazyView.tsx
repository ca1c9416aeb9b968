import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';
import { lazyLoader } from '../boot/lazy';
import { useTranslate } from '../i18n/useLanguage';

export type LazyViewKind = 'settings' | 'status' | 'portfolio' | 'botPortfolio' | 'earningsCalendar' | 'asset' | 'explorer' | 'chat';

const LABELS: Record<LazyViewKind, string> = {
  settings: 'lazy.settings',
  status: 'lazy.status',
  portfolio: 'lazy.portfolio',
  botPortfolio: 'lazy.botPortfolio',
  earningsCalendar: 'lazy.earningsCalendar',
  asset: 'lazy.asset',
  explorer: 'lazy.explorer',
  chat: 'lazy.chat',
};

export function LazyPlaceholder({ kind }: { kind: LazyViewKind }) {
  const t = useTranslate();
  return (
    <div className="vk-lazy-placeholder" role="status">
      {t(LABELS[kind])}
    </div>
  );
}

/** Wraps a heavy view so its code loads on first use, behind its pulsing placeholder. */
export function lazyView<P extends object>(
  kind: LazyViewKind,
  importer: () => Promise<{ default: ComponentType<P> }>,
): ComponentType<P> {
  const Inner = lazy(() => lazyLoader.load(importer));
  function LazyViewHost(props: P): ReactNode {
    return (
      <Suspense fallback={<LazyPlaceholder kind={kind} />}>
        <Inner {...props} />
      </Suspense>
    );
  }
  LazyViewHost.displayName = `Lazy(${kind})`;
  return LazyViewHost;
}
