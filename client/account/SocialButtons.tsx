import { useStore } from 'zustand';
import { AuthStore } from '../core/auth/authStore';
import { useTranslate } from '../core/i18n/useLanguage';
import { flags } from '../core/platform';
import { SocialFlows } from './socialFlow';
import { Spinner } from './fields';

export function SocialButtons({ intent, compact = false, flows = SocialFlows }: { intent: 'login' | 'register'; compact?: boolean; flows?: typeof SocialFlows }) {
  const t = useTranslate();
  const running = useStore(flows.store, (s) => s.inProgress);
  const loading = useStore(AuthStore, (s) => s.isLoading);
  const disabled = running !== null || loading;
  const apple = t(`auth.${intent}.apple`);
  const google = t(`auth.${intent}.google`);
  return (
    <div className={`veko-auth__social${compact ? ' veko-auth__social--compact' : ''}`}>
      {flags.isAndroid ? null : (
        <button type="button" className="veko-auth__social-btn" disabled={disabled} aria-label={compact ? apple : undefined} onClick={() => void flows.signInWithApple()}>
          {running === 'apple' ? <Spinner /> : <span aria-hidden="true"></span>}
          {compact ? null : <span>{running === 'apple' ? t('auth.social.connecting') : apple}</span>}
        </button>
      )}
      <button type="button" className="veko-auth__social-btn" disabled={disabled} aria-label={compact ? google : undefined} onClick={() => void flows.signInWithGoogle()}>
        {running === 'google' ? <Spinner /> : <span aria-hidden="true">G</span>}
        {compact ? null : <span>{google}</span>}
      </button>
    </div>
  );
}
