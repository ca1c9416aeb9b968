import type { MouseEvent } from 'react';
import { useStore } from 'zustand';
import { BootStore } from '../boot/bootStore';
import { sendAppEvent } from '../events/appEvents';
import { flags } from '../platform';
import { startDragging, toggleMaximize } from '../shell/window';
import { CloseIcon } from './icons';
import { overlayComponents, regionComponent, titleItemComponents, type RegionId } from './registry';
import { useTranslate } from '../i18n/useLanguage';

function TitleItems() {
  return (
    <div className="vk-title-items">
      {titleItemComponents().map(({ id, component: Item }) => (
        <Item key={id} />
      ))}
    </div>
  );
}

/** Desktop title strip: drag and double-click act on the bare background only. */
export function TitleStrip() {
  const onMouseDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.button === 0 && e.target === e.currentTarget && e.detail < 2) void startDragging();
  };
  const onDoubleClick = (e: MouseEvent<HTMLDivElement>) => {
    if (e.target === e.currentTarget) void toggleMaximize();
  };
  return (
    <div className="vk-title-strip" data-testid="title-strip" onMouseDown={onMouseDown} onDoubleClick={onDoubleClick}>
      <TitleItems />
    </div>
  );
}

function TopBar() {
  return (
    <div className="vk-top-bar">
      <TitleItems />
    </div>
  );
}

function GuestBanner() {
  const t = useTranslate();
  const isGuest = useStore(BootStore, (s) => s.isGuest);
  const dismissed = useStore(BootStore, (s) => s.guestBannerDismissed);
  if (!isGuest || dismissed) return null;
  return (
    <div className="vk-guest-banner">
      <span>
        {t('guest.browsing')}
        <span className="vk-wide-only">{t('guest.signUpHint')}</span>
      </span>
      <button type="button" className="vk-button vk-button-primary" onClick={() => sendAppEvent('open-auth-modal')}>
        {t('guest.signUp')}
      </button>
      <button type="button" className="vk-icon-button" aria-label={t('guest.dismiss')} title={t('guest.dismiss')} onClick={() => BootStore.getState().dismissGuestBanner()}>
        <CloseIcon />
      </button>
    </div>
  );
}

function Region({ id }: { id: RegionId }) {
  const Content = regionComponent(id);
  return <div className={`vk-region vk-region-${id}`} data-region={id}>{Content ? <Content /> : null}</div>;
}

export function MainShell() {
  const desktopStrip = !flags.isTouch && !flags.isWebBuild;
  return (
    <div className="vk-main-shell">
      {desktopStrip ? <TitleStrip /> : <TopBar />}
      <GuestBanner />
      <div className="vk-main-row">
        <Region id="explorer" />
        <Region id="docking" />
        <Region id="chat" />
        <Region id="rail" />
      </div>
      <div className="vk-overlays">
        {overlayComponents().map(({ id, component: Overlay }) => (
          <Overlay key={id} />
        ))}
      </div>
    </div>
  );
}
