/* Added to ld's default script for stub.exe. The stub is built without
   exceptions and starts without the runtime's frame registration, so the
   unwind tables that prebuilt library objects bring along are never read. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) }
}
INSERT BEFORE .eh_frame;
