# SPDX-FileCopyrightText: 2026 Vantrel
# SPDX-License-Identifier: MIT

# Sphinx configuration of the operator's manual ("Bedienungsanleitung"), German.
# Built by docs/manual/build-manual.sh (the CMake target zachs-manual) into
# offline HTML without JavaScript, a PDF for printing (XeLaTeX, A4) and plain
# text for the spelling check. The build passes the version, the maker and the
# folder of the pictures with -D; SOURCE_DATE_EPOCH gives the date of the edition.

import os

project = "Z-Achse Steuerung"
language = "de"
# Overridden by the build with the version of project() in the top CMakeLists.txt.
version = release = "0.0"
author = "Vantrel"
copyright = "2026 Vantrel"
# The edition's date: Sphinx takes it from SOURCE_DATE_EPOCH when that is set.
today_fmt = "%d. %B %Y"

# The maker's web address; the build passes the program's value.
zachs_url = "https://www.vantrel.example"
zachs_symbol_font = ""


def setup(app):
    app.add_config_value("zachs_url", zachs_url, "env")
    app.add_config_value("zachs_symbol_font", zachs_symbol_font, "env")
    app.connect("config-inited", _fill_prolog)
    app.connect("html-page-context", _no_scripts)
    app.connect("build-finished", _drop_script_files)


def _fill_prolog(app, config):
    # |url| stands for the maker's address and |author| for the maker wherever
    # the text names them.
    config.rst_prolog = (config.rst_prolog or "") + (
        "\n.. |url| replace:: %s\n.. |author| replace:: %s\n"
        % (config.zachs_url, config.author)
    )
    if config.zachs_symbol_font:
        config.latex_elements["preamble"] = config.latex_elements.get(
            "preamble", ""
        ) + (
            # XeTeX's own font loading: the symbol font has no space, which
            # fontspec and \\font would report as a missing character.
            "\\begingroup\\tracinglostchars=0"
            '\\global\\font\\zachssymbols="[%s]" at 11pt\\endgroup\n'
            "\\newunicodechar{\U0001F5D1}{{\\zachssymbols\\char\"1F5D1\\relax}}\n"
            % config.zachs_symbol_font
        )


def _no_scripts(app, pagename, templatename, context, doctree):
    # The pages need no JavaScript: no script is linked, and no search page
    # (which would need it) is named.
    context["script_files"] = []
    hasdoc = context.get("hasdoc")
    if hasdoc is not None:
        context["hasdoc"] = lambda name: name != "search" and hasdoc(name)


def _drop_script_files(app, exception):
    if exception is not None or app.builder.format != "html":
        return
    static = os.path.join(app.outdir, "_static")
    for name in sorted(os.listdir(static)) if os.path.isdir(static) else []:
        if name.endswith(".js"):
            os.remove(os.path.join(static, name))


exclude_patterns = ["_build", "README.md"]
numfig = True
numfig_format = {"figure": "Bild %s", "table": "Tabelle %s"}
smartquotes = True
highlight_language = "none"

# ---- HTML: one page, no search, no JavaScript --------------------------------
# Sphinx's own theme: its style sheets and pictures are the only files of the
# HTML that are not ours (BSD-2-Clause, named in the packages' notices).
html_theme = "classic"
html_title = "Z-Achse Steuerung – Bedienungsanleitung"
html_theme_options = {"collapsiblesidebar": False, "stickysidebar": False}
html_sidebars = {"**": ["globaltoc.html"]}
html_show_sourcelink = False
html_copy_source = False
html_use_index = False
html_domain_indices = False
html_last_updated_fmt = None

# ---- PDF: A4, table of contents, page numbers, German hyphenation -------------
latex_engine = "xelatex"
latex_documents = [
    (
        "index",
        "Bedienungsanleitung.tex",
        "Z-Achse Steuerung\\\\Bedienungsanleitung",
        "Vantrel",
        "manual",
    )
]
latex_use_xindy = False
latex_domain_indices = False
latex_show_urls = "no"
_fonts = "/usr/share/fonts/truetype/liberation2/"
latex_elements = {
    "papersize": "a4paper",
    "pointsize": "11pt",
    # Liberation (SIL Open Font License), loaded from its files so that no other
    # font of the same name is taken; every font is embedded (as a subset).
    "fontpkg": (
        "\\setmainfont{LiberationSans}[Path=%(p)s, Extension=.ttf,"
        " UprightFont=*-Regular, BoldFont=*-Bold, ItalicFont=*-Italic,"
        " BoldItalicFont=*-BoldItalic]\n"
        "\\setsansfont{LiberationSans}[Path=%(p)s, Extension=.ttf,"
        " UprightFont=*-Regular, BoldFont=*-Bold, ItalicFont=*-Italic,"
        " BoldItalicFont=*-BoldItalic]\n"
        "\\setmonofont{LiberationMono}[Path=%(p)s, Extension=.ttf,"
        " UprightFont=*-Regular, BoldFont=*-Bold, ItalicFont=*-Italic,"
        " BoldItalicFont=*-BoldItalic, Scale=0.92]\n" % {"p": _fonts}
    ),
    # The running head holds the two-line title, hence its height. Table cells
    # are set ragged right (Sphinx's column types, otherwise justified): narrow
    # columns of German words would stretch their blanks.
    "preamble": (
        "\\usepackage{newunicodechar}\n"
        "\\usepackage{etoolbox}\n"
        "\\geometry{headheight=26pt}\n"
        # array's own step of \\newcolumntype, which redefines without a warning.
        "\\makeatletter\n"
        "\\expandafter\\newcol@\\expandafter{\\string\\X}[2]{"
        ">{\\raggedright\\arraybackslash}p{\\dimexpr\n"
        "  (\\linewidth-\\spx@arrayrulewidth)*#1/#2-\\tw@\\tabcolsep"
        "-\\spx@arrayrulewidth\\relax}}\n"
        "\\expandafter\\newcol@\\expandafter{\\string\\Y}[1]{"
        ">{\\raggedright\\arraybackslash}p{\\dimexpr\n"
        "  #1\\dimexpr\\linewidth-\\spx@arrayrulewidth\\relax-\\tw@\\tabcolsep"
        "-\\spx@arrayrulewidth\\relax}}\n"
        "\\newcol@{T}[0]{L}\n"
        # Room in the contents for two-digit section numbers ("11.10").
        "\\renewcommand*\\l@section{\\@dottedtocline{1}{1.5em}{2.8em}}\n"
        # Less space above each chapter's line in the contents (1em in LaTeX's
        # class), so that the contents fill two pages, not a third one with
        # the last chapter alone.
        "\\patchcmd{\\l@chapter}{\\vskip 1.0em}{\\vskip 0.5em}{}{}\n"
        "\\makeatother\n"
    ),
    # cmap is for pdfTeX; XeTeX writes Unicode maps itself.
    "cmappkg": "",
    # LaTeX's own chapter headings ("Kapitel 1"); fncychap's styles spell the
    # number in English.
    "fncychap": "",
    "releasename": "Version",
    "printindex": "",
    "figure_align": "H",
    # A chapter begins on the next page, not on the next right-hand one: no
    # empty pages between the chapters.
    "extraclassoptions": "openany",
    # A literal line too long for the page is broken at a blank without marks,
    # so that its text reads as it stands (a message text is one line).
    "sphinxsetup": "hmargin={2.2cm,2.2cm}, vmargin={2.5cm,2.5cm},"
    " verbatimcontinued={}, verbatimvisiblespace={}",
}
