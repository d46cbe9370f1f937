; Quorvel's installer for 64-bit Windows, per user: no administrator rights.
; scripts/build-windows.sh builds it after the portable zip, in two passes:
;   makensis -DINNER -DVERSION=0.1.0 -DPACKAGE_DIR=build-windows/package/Quorvel \
;            -DOUTFILE=build-windows/uninstaller-writer.exe installer/quorvel.nsi
; makes a program whose one task is to write Uninstall.exe beside itself (run
; under Wine), so that the uninstaller carries a version block of its own,
; "Quorvel 卸载程序"; then
;   makensis -DVERSION=0.1.0 -DPACKAGE_DIR=build-windows/package/Quorvel \
;            -DUNINSTALLER=build-windows/Uninstall.exe \
;            -DOUTFILE=build-windows/Quorvel-0.1.0-setup.exe installer/quorvel.nsi
; makes the installer, which installs that uninstaller.
; It installs what the zip holds into %LOCALAPPDATA%\Programs\Quorvel, a folder
; the user can write to, because the program keeps data.json beside itself.
; Installing again updates the program and never touches the user's data; the
; uninstaller keeps data.json and places.json unless asked to remove them.

; Wine here, like today's Windows, runs the 64-bit stubs; the program is 64-bit.
Target amd64-unicode
Unicode true

!ifndef VERSION | PACKAGE_DIR | OUTFILE
  !error "Pass -DVERSION=X.Y.Z -DPACKAGE_DIR=DIR -DOUTFILE=FILE (see scripts/build-windows.sh)"
!endif
!ifndef INNER & UNINSTALLER
  !error "Pass -DUNINSTALLER=FILE, the Uninstall.exe the first pass wrote (see above)"
!endif

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"
; "用 Quorvel 编辑标签" on the right-click menu of files and folders, under
; the key name the program's own menu item writes too (shellintegration.h).
!define VERB_KEY "Quorvel.EditTags"
!define FILES_VERB "Software\Classes\*\shell\${VERB_KEY}"
!define FOLDERS_VERB "Software\Classes\Directory\shell\${VERB_KEY}"

Name "Quorvel"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Quorvel"
; An update goes where the last install went, should the user have chosen another folder.
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "Quorvel ${VERSION}"

; The version resource wants four numbers: 0.1.0 becomes 0.1.0.0.
!searchparse "${VERSION}.0.0.0." "" V1 "." V2 "." V3 "." V4 "."

!include MUI2.nsh
!include LogicLib.nsh

; makensis works in this script's folder: relative paths start here.
!define MUI_ICON "../Qss/icon/tag.ico"
!define MUI_UNICON "../Qss/icon/tag.ico"
!define MUI_ABORTWARNING

!ifndef INNER
  ; The sidebar of the finish page, drawn at twice its size by
  ; make_sidebar.py: made smaller at 100% and 150%, shown as it is at 200%.
  !ifdef SIDEBAR
    !define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDEBAR}"
  !endif
  !insertmacro MUI_PAGE_DIRECTORY
  !insertmacro MUI_PAGE_INSTFILES
  ; Ticked: the program starts once the installer is closed.
  !define MUI_FINISHPAGE_RUN "$INSTDIR\quorvel.exe"
  !define MUI_FINISHPAGE_RUN_TEXT "运行 Quorvel"
  !insertmacro MUI_PAGE_FINISH
!else
  !insertmacro MUI_UNPAGE_CONFIRM
  ; The one choice of the uninstaller: the user's tags stay unless ticked.
  !define MUI_COMPONENTSPAGE_NODESC
  !define MUI_COMPONENTSPAGE_TEXT_TOP "标签数据默认保留在安装文件夹中，重新安装后即可继续使用。若要一并删除（包括损坏后移到一旁的备份），请勾选下面一项。"
  !insertmacro MUI_UNPAGE_COMPONENTS
  !insertmacro MUI_UNPAGE_INSTFILES
!endif

!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${V1}.${V2}.${V3}.${V4}"
VIFileVersion "${V1}.${V2}.${V3}.${V4}"
VIAddVersionKey "ProductName" "Quorvel"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
!ifndef INNER
  VIAddVersionKey "FileDescription" "Quorvel ${VERSION} 安装程序"
!else
  ; What the uninstaller that this pass writes says of itself.
  VIAddVersionKey "FileDescription" "Quorvel 卸载程序"
  VIAddVersionKey "InternalName" "Quorvel 卸载程序"
  VIAddVersionKey "OriginalFilename" "Uninstall.exe"
!endif
VIAddVersionKey "CompanyName" "Quorvel"
VIAddVersionKey "LegalCopyright" "Quorvel"

; The program's files, listed once so that the uninstaller removes exactly what
; the installer wrote: the contents of the portable zip's Quorvel folder.
!macro ForEachProgramFile DO
  !insertmacro ${DO} "quorvel.exe"
  !insertmacro ${DO} "quorvel-cli.exe"
  !insertmacro ${DO} "Qss\qss.css"
  !insertmacro ${DO} "Qss\icon\tag.ico"
!macroend

; The verb starts the program with the selected path, each one quoted argument.
!macro WriteVerb KEY
  WriteRegStr HKCU "${KEY}" "" "用 Quorvel 编辑标签"
  WriteRegStr HKCU "${KEY}" "Icon" "$INSTDIR\quorvel.exe"
  WriteRegStr HKCU "${KEY}\command" "" '"$INSTDIR\quorvel.exe" "%1"'
!macroend

!macro InstallFile NAME
  File "/oname=${NAME}" "${PACKAGE_DIR}/${NAME}"
!macroend

!macro RemoveFile NAME
  Delete "$INSTDIR\${NAME}"
!macroend

; Adds the size of an installed file, in KB rounded up, to $R2; nothing for
; a file that is not there.
!macro AddSizeKB NAME
  ClearErrors
  FileOpen $R0 "$INSTDIR\${NAME}" r
  ${IfNot} ${Errors}
    FileSeek $R0 0 END $R1
    FileClose $R0
    IntOp $R1 $R1 + 1023
    IntOp $R1 $R1 / 1024
    IntOp $R2 $R2 + $R1
  ${EndIf}
!macroend

; A running quorvel.exe or quorvel-cli.exe cannot be replaced or deleted:
; say so (retry once it is closed) rather than leave a half-updated folder.
; Silent runs give up at once, with a non-zero exit code.
!macro StopIfRunning EXE
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\${EXE}"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $R0 "$INSTDIR\${EXE}" a ; the file is only opened, never written
    ${IfNot} ${Errors}
      FileClose $R0
      ${Break}
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${EXE} 正在运行，请先关闭它，然后点击“重试”。" /SD IDCANCEL IDCANCEL`
      Abort
    ${EndIf}
  ${Loop}
!macroend

!ifndef INNER
Section "-Quorvel"
  !insertmacro StopIfRunning "quorvel.exe"
  !insertmacro StopIfRunning "quorvel-cli.exe"

  ; Only the program's own files are (over)written: data.json, places.json
  ; and anything else the user keeps here stay as they are.
  SetOutPath "$INSTDIR"
  CreateDirectory "$INSTDIR\Qss\icon"
  !insertmacro ForEachProgramFile InstallFile
  File "/oname=Uninstall.exe" "${UNINSTALLER}"

  ; The shortcut starts in $INSTDIR, the last SetOutPath.
  CreateShortcut "$SMPROGRAMS\Quorvel.lnk" "$INSTDIR\quorvel.exe" "" "$INSTDIR\Qss\icon\tag.ico" 0

  ; Explorer: the verb on files and folders, and "Send to", which passes
  ; every selected file on the program's command line.
  !insertmacro WriteVerb "${FILES_VERB}"
  !insertmacro WriteVerb "${FOLDERS_VERB}"
  CreateShortcut "$SENDTO\Quorvel.lnk" "$INSTDIR\quorvel.exe" "" "$INSTDIR\quorvel.exe" 0 \
    SW_SHOWNORMAL "" "用 Quorvel 编辑标签"

  ; "Apps & features" for this user.
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "Quorvel"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "Quorvel"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Qss\icon\tag.ico"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  StrCpy $R2 0
  !insertmacro ForEachProgramFile AddSizeKB
  !insertmacro AddSizeKB "Uninstall.exe"
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $R2
SectionEnd

!else
; The first pass: writes the uninstaller beside itself, and ends.
Function .onInit
  WriteUninstaller "$EXEDIR\Uninstall.exe"
  SetErrorLevel 0 ; a quit from here otherwise says "cancelled"
  Quit
FunctionEnd

Section "-"
SectionEnd

; The uninstaller's sections run in this order: the program, then the data
; when ticked, then the folders, which go only when nothing else is left in them.
Section "-un.Quorvel" UNSEC_PROGRAM
  !insertmacro StopIfRunning "quorvel.exe"
  !insertmacro StopIfRunning "quorvel-cli.exe"

  !insertmacro ForEachProgramFile RemoveFile
  ; A lock left behind by a program that died; a running one holds no lock now.
  Delete "$INSTDIR\data.json.lock"
  ; Run with _?= the uninstaller runs in place and cannot delete itself.
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$SMPROGRAMS\Quorvel.lnk"
  ; Only Quorvel's own keys: the rest of *\shell and Directory\shell stays.
  DeleteRegKey HKCU "${FILES_VERB}"
  DeleteRegKey HKCU "${FOLDERS_VERB}"
  Delete "$SENDTO\Quorvel.lnk"
  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd

Section /o "un.删除标签数据（data.json、places.json）" UNSEC_DATA
  Delete "$INSTDIR\data.json"
  Delete "$INSTDIR\places.json"
  Delete "$INSTDIR\quorvel.ini"
  ; The broken files Quorvel moved aside are tag data too.
  Delete "$INSTDIR\places-broken-*.json"
  Delete "$INSTDIR\data-broken-*.json"
SectionEnd

Section "-un.Folders"
  ; Never a recursive delete: the folder may hold the user's own files.
  RMDir "$INSTDIR\Qss\icon"
  RMDir "$INSTDIR\Qss"
  RMDir "$INSTDIR"
SectionEnd

; The page says how much each part frees: what is in the folder now.
Function un.onInit
  StrCpy $R2 0
  !insertmacro ForEachProgramFile AddSizeKB
  !insertmacro AddSizeKB "Uninstall.exe"
  SectionSetSize ${UNSEC_PROGRAM} $R2
  StrCpy $R2 0
  !insertmacro AddSizeKB "data.json"
  !insertmacro AddSizeKB "places.json"
  !insertmacro AddSizeKB "quorvel.ini"
  SectionSetSize ${UNSEC_DATA} $R2
FunctionEnd
!endif
