// The small card at the lower left while an update is on offer or downloading.
import { X } from 'lucide-react';
import { useStore } from 'zustand';
import type { StoreApi } from 'zustand/vanilla';
import { useTranslate } from '../i18n/useLanguage';
import { UpdateStore, type UpdateState } from './updateStore';
import './update.css';

export default function UpdateCard({ store = UpdateStore }: { store?: StoreApi<UpdateState> }) {
  const t = useTranslate();
  const status = useStore(store, (s) => s.status);
  const version = useStore(store, (s) => s.availableVersion);
  const progress = useStore(store, (s) => s.downloadProgress);
  if (status !== 'available' && status !== 'downloading') return null;
  return (
    <section className="vk-update-card" aria-labelledby="vk-update-card-title" data-testid="update-card">
      {status === 'available' ? (
        <>
          <header className="vk-update-card__head">
            <h2 id="vk-update-card-title">{t('update.cardTitle')}</h2>
            <button type="button" className="vk-update-card__close" aria-label={t('update.dismiss')} title={t('update.dismiss')}
              onClick={() => store.getState().dismiss()}>
              <X size={14} aria-hidden="true" />
            </button>
          </header>
          {version ? <p className="vk-update-card__version">{t('update.version', { version })}</p> : null}
          <button type="button" className="vk-update-card__go" onClick={() => void store.getState().downloadAndInstall()}>
            {t('update.updateNow')}
          </button>
        </>
      ) : (
        <>
          <h2 id="vk-update-card-title" className="vk-update-card__progress-text">
            {t('update.installing', { n: progress })}
          </h2>
          <div className="vk-update-card__bar" role="progressbar" aria-label={t('update.progressLabel')}
            aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress}>
            <div className="vk-update-card__fill" style={{ width: `${progress}%` }} />
          </div>
        </>
      )}
    </section>
  );
}
