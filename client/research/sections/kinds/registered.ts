import { registerTexts } from '../../../core/i18n';
import { kindsTexts } from './texts';

registerTexts('assetKinds', kindsTexts);
