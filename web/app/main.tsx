import '../rendering/fonts';
import '../platform/styles.css';

import { startPage } from './pageStart';

startPage(document.getElementById('root'));
