// Side bar, drawers, phone bottom bar and context bar.
import { useRef, type ReactNode } from 'react';
import { CATALOGUE } from '../catalogue';
import { useShell } from '../../kit/contexte';
import { usePiegeFocus } from '../../kit/usePiegeFocus';
import { Icone } from '../../kit/Icone';
import {
  ENTREE_ACCUEIL_BARRE,
  OUTILS_BARRE_LATERALE,
  OUTILS_TIROIR_MODULES,
  OUTILS_TIROIR_PLUS,
  TITRE_RAPPEL_MAJ,
  entreesVisibles,
  libelleTheme,
  libelleVerrou,
  type EntreeEcran,
} from './menus';
import { ECRANS, type IdEcran } from './navigation';

function PointRappel({ ecran }: { ecran: IdEcran }) {
  const { rappelMiseAJour } = useShell();
  if (ecran !== 'mises_a_jour' || !rappelMiseAJour) return null;
  return <span className="point-rappel" title={TITRE_RAPPEL_MAJ} role="img" aria-label={TITRE_RAPPEL_MAJ} />;
}

function LienNav({
  icone,
  libelle,
  actif,
  onClick,
  suffixe,
}: {
  icone: string;
  libelle: string;
  actif: boolean;
  onClick: () => void;
  suffixe?: ReactNode;
}) {
  return (
    <button type="button" className="lien-nav" aria-current={actif ? 'page' : undefined} onClick={onClick}>
      <Icone nom={icone} />
      <span className="lien-nav-texte">{libelle}</span>
      {suffixe}
    </button>
  );
}

function useEntreeEcran() {
  const shell = useShell();
  return (e: EntreeEcran, libelle: string = e.libelle) => (
    <li key={`${e.ecran}-${libelle}`}>
      <LienNav
        icone={e.icone}
        libelle={libelle}
        actif={shell.ecran === e.ecran}
        onClick={() => shell.ouvrirEcran(e.ecran, e.reinitialiser ?? false)}
        suffixe={<PointRappel ecran={e.ecran} />}
      />
    </li>
  );
}

function LiensModules({ modules, court }: { modules: typeof CATALOGUE; court: boolean }) {
  const shell = useShell();
  return (
    <>
      {modules.map((m) => (
        <li key={m.id}>
          <LienNav
            icone={m.icone}
            libelle={court ? m.nomCourt : m.nom}
            actif={shell.ecran === 'module' && shell.module === m.id}
            onClick={() => shell.ouvrirModule(m.id)}
          />
        </li>
      ))}
    </>
  );
}

/** Tablets (80 px, short labels) and desktops (248 px, full labels). */
export function BarreLaterale() {
  const shell = useShell();
  const etroite = shell.disposition === 'tablette';
  const entree = useEntreeEcran();
  const outils = entreesVisibles(OUTILS_BARRE_LATERALE, shell.droits, shell.collaborateur);
  return (
    <nav className={etroite ? 'barre-laterale etroite' : 'barre-laterale'} aria-label="Navigation principale">
      <div className="barre-laterale-interieur">
        <ul>
          {entree(ENTREE_ACCUEIL_BARRE)}
          <LiensModules modules={CATALOGUE} court={etroite} />
        </ul>
        {outils.length > 0 && <div className="separateur" role="presentation" />}
        <ul>{outils.map((e) => entree(e, etroite ? (e.libelleCourt ?? e.libelle) : e.libelle))}</ul>
      </div>
    </nav>
  );
}

function Tiroir({
  nom,
  titre,
  cote,
  fermer,
  children,
}: {
  nom: string;
  titre: string;
  cote: 'gauche' | 'bas';
  fermer: () => void;
  children: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const shell = useShell();
  usePiegeFocus(ref, fermer);
  return (
    <>
      <div className="tiroir-voile" onClick={fermer} aria-hidden="true" />
      <div ref={ref} className={`tiroir ${cote}`} role="dialog" aria-modal="true" aria-label={nom}>
        <div className="tiroir-barre">
          <button type="button" className="btn btn-discret" onClick={shell.retour}>
            <Icone nom="retour" taille="petite" />
            Retour
          </button>
          <span className="tiroir-titre">{titre}</span>
          <button type="button" className="btn btn-discret" onClick={fermer}>
            Fermer
            <Icone nom="fermer" taille="petite" />
          </button>
        </div>
        <div className="tiroir-corps">{children}</div>
      </div>
    </>
  );
}

function Section({ titre, children }: { titre: string; children: ReactNode }) {
  return (
    <section className="tiroir-section">
      <h2>{titre}</h2>
      <ul>{children}</ul>
    </section>
  );
}

function EntreesSession({ court }: { court: boolean }) {
  const shell = useShell();
  return (
    <>
      <li>
        <LienNav
          icone={shell.theme === 'sombre' ? 'soleil' : 'lune'}
          libelle={libelleTheme(shell.theme)}
          actif={false}
          onClick={shell.basculerTheme}
        />
      </li>
      <li>
        <LienNav
          icone="cadenas"
          libelle={libelleVerrou(shell.collaborateur, court)}
          actif={false}
          onClick={shell.verrouiller}
        />
      </li>
    </>
  );
}

export function TiroirModules({ fermer }: { fermer: () => void }) {
  const shell = useShell();
  const entree = useEntreeEcran();
  return (
    <Tiroir nom="Menu principal" titre="Modules" cote="gauche" fermer={fermer}>
      <Section titre="Navigation">
        <li>
          <LienNav
            icone="accueil"
            libelle="Tableau de bord"
            actif={shell.ecran === 'accueil'}
            onClick={() => shell.ouvrirEcran('accueil', true)}
          />
        </li>
      </Section>
      <Section titre="Modules métier">
        <LiensModules modules={CATALOGUE} court={false} />
      </Section>
      <Section titre="Compte, Outils & Administration">
        {entreesVisibles(OUTILS_TIROIR_MODULES, shell.droits, shell.collaborateur).map((e) => entree(e))}
      </Section>
      <Section titre="Session & Affichage">
        <EntreesSession court={false} />
      </Section>
    </Tiroir>
  );
}

export function TiroirPlus({ fermer }: { fermer: () => void }) {
  const shell = useShell();
  const entree = useEntreeEcran();
  return (
    <Tiroir nom="Menu Plus" titre="Plus" cote="bas" fermer={fermer}>
      <Section titre="Autres modules">
        <LiensModules modules={CATALOGUE.slice(3)} court={false} />
      </Section>
      <Section titre="Compte, Outils & Administration">
        {entreesVisibles(OUTILS_TIROIR_PLUS, shell.droits, shell.collaborateur).map((e) => entree(e))}
      </Section>
      <Section titre="Affichage & Session">
        <EntreesSession court />
      </Section>
    </Tiroir>
  );
}

/** Phones: the first three modules and "Plus". */
export function BarreBas({ plusOuvert, basculerPlus }: { plusOuvert: boolean; basculerPlus: () => void }) {
  const shell = useShell();
  return (
    <nav className="barre-bas" aria-label="Navigation mobile">
      {CATALOGUE.slice(0, 3).map((m) => (
        <button
          key={m.id}
          type="button"
          aria-current={shell.ecran === 'module' && shell.module === m.id ? 'page' : undefined}
          onClick={() => shell.ouvrirModule(m.id)}
        >
          <Icone nom={m.icone} taille="grande" />
          <span>{m.nomCourt}</span>
        </button>
      ))}
      <button type="button" aria-expanded={plusOuvert} onClick={basculerPlus}>
        <Icone nom="plus" taille="grande" />
        <span>Plus</span>
      </button>
    </nav>
  );
}

/** Phones, screens whose descriptor asks for it: "Retour", the title, "Accueil". */
export function BarreContexte({ ecran }: { ecran: IdEcran }) {
  const shell = useShell();
  const d = ECRANS[ecran];
  return (
    <div className="barre-contexte">
      <button type="button" className="btn btn-discret" onClick={shell.retour}>
        <Icone nom="retour" taille="petite" />
        Retour
      </button>
      <h1 className="barre-contexte-titre">{d.titre}</h1>
      {d.boutonAccueil ? (
        <button type="button" className="btn btn-discret" onClick={() => shell.ouvrirEcran('accueil', true)}>
          <Icone nom="accueil" taille="petite" />
          Accueil
        </button>
      ) : (
        <span />
      )}
    </div>
  );
}
