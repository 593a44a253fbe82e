// The record sheet: context bar, header with reference and version, every field, actions.
import { useState, type ComponentType, type ReactNode } from 'react';
import type { DefinitionModule, EnregistrementModule } from '../catalogue';
import { formaterValeur } from '../money';
import { BarreContexte } from '../../kit/BarreContexte';
import { CarteMessage } from '../../kit/CarteMessage';
import { libelleOptimise } from '../libelles';
import { BadgeStatut } from './BadgeStatut';
import { grilleFicheTelephone, itemFicheLarge, referenceEnregistrement } from '../../documents/fiche';
import type { MessageEspace } from '../../kit/CarteMessage';
import type { ProprietesVueRepartition } from './espace';
import type { SourceDonnees } from './source';

/** The fee-sharing view, as the shell provides it. */
export type VueRepartition = ComponentType<ProprietesVueRepartition>;

export interface ProprietesVueFiche {
  readonly module: DefinitionModule;
  readonly enregistrement: EnregistrementModule;
  readonly etroit: boolean;
  readonly devise: string;
  readonly peutEcrire: boolean;
  readonly peutSupprimer: boolean;
  readonly message: MessageEspace | null;
  readonly selecteurOrientation: ReactNode;
  readonly documentsDisponibles: boolean;
  /** Where the fee sharing of a performance reads and writes; without it the action is not offered. */
  readonly source?: SourceDonnees;
  /** The fee-sharing view handed down by the shell; without it the action is not offered. */
  readonly vueRepartition?: VueRepartition;
  fermerMessage(): void;
  retour(): void;
  supprimer(): void;
  modifier(): void;
  whatsapp(): void;
  imprimer(): void;
  apercu(): void;
}

export function VueFiche(p: ProprietesVueFiche) {
  const { module, enregistrement: e } = p;
  const statut = typeof e.statut === 'string' ? e.statut : '';
  const items = module.champs.map((champ) => {
    const texte = formaterValeur(champ, e[champ.cle], p.devise);
    return { champ, texte, large: itemFicheLarge(champ.type, texte) };
  });
  const spans = grilleFicheTelephone(items.map((i) => i.large));
  const [repartition, setRepartition] = useState(false);
  const { source, vueRepartition: Repartition } = p;
  const repartitionPossible =
    module.id === 'module3' && p.peutEcrire && source !== undefined && Repartition !== undefined;
  return (
    <div className="espace-fiche">
      <BarreContexte
        titre={`Fiche · ${module.objetCentral}`}
        gauche={{ libelle: 'Retour', action: p.retour }}
        droite={{ libelle: 'Fermer', action: p.retour }}
      />
      {p.message && <CarteMessage message={p.message.texte} erreur={p.message.erreur} onFermer={p.fermerMessage} />}
      <article className="carte fiche">
        <header className="fiche-entete">
          <div>
            <h1 className="titre-page">
              Fiche {module.objetCentral} — {referenceEnregistrement(module, e)}
            </h1>
            <p className="sous-titre-page">Version {String(e.version_enregistrement ?? 1)}</p>
          </div>
          {statut !== '' && <BadgeStatut valeur={statut} />}
        </header>
        <dl className={p.etroit ? 'fiche-grille telephone' : 'fiche-grille'}>
          {items.map(({ champ, texte }, i) => (
            <div key={champ.cle} className={p.etroit && spans[i] === 2 ? 'fiche-item double' : 'fiche-item'}>
              <dt>{libelleOptimise(champ, p.devise)}</dt>
              <dd className={champ.type === 'textarea' ? 'texte-long' : undefined}>
                {champ.type === 'statut' && statut !== '' ? <BadgeStatut valeur={statut} /> : texte}
              </dd>
            </div>
          ))}
        </dl>
        <div className="fiche-actions">
          {p.peutSupprimer && (
            <button type="button" className="btn btn-danger" onClick={p.supprimer}>
              Supprimer
            </button>
          )}
          {p.peutEcrire && (
            <button type="button" className="btn btn-secondaire" onClick={p.modifier}>
              Modifier
            </button>
          )}
          {repartitionPossible && (
            <button type="button" className="btn btn-secondaire" onClick={() => setRepartition(true)}>
              Répartir le cachet
            </button>
          )}
          {p.selecteurOrientation}
          <button type="button" className="btn btn-secondaire" onClick={p.whatsapp}>
            WhatsApp
          </button>
          <button type="button" className="btn btn-secondaire" onClick={p.imprimer} disabled={!p.documentsDisponibles}>
            Imprimer
          </button>
          <button type="button" className="btn btn-primaire" onClick={p.apercu} disabled={!p.documentsDisponibles}>
            Aperçu & PDF A4
          </button>
        </div>
      </article>
      {repartition && source && Repartition && (
        <Repartition prestation={e} source={source} onFermer={() => setRepartition(false)} />
      )}
    </div>
  );
}
